#include "files/output_file_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace macbatch {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

// Three units: a file that stands already, a new name, and another that stands.
struct ThreeUnits {
  TempFolder folder;
  std::vector<fs::path> names{folder.write("a.env", "old a"), folder.path() / "b.env",
                              folder.write("c.env", "old c")};
  OutputFileSet set;

  ThreeUnits() {
    for (const fs::path& name : names) EXPECT_TRUE(set.add(name)) << name;
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_TRUE(set.write(i, "new " + std::string(1, static_cast<char>('a' + i))));
    }
  }
};

TEST(OutputFileSet, EveryFileIsPutInPlaceAtTheCommit) {
  ThreeUnits units;
  EXPECT_EQ(TempFolder::read(units.names[0]), "old a");  // nothing shows before the commit
  ASSERT_TRUE(units.set.commit());
  EXPECT_EQ(TempFolder::read(units.names[0]), "new a");
  EXPECT_EQ(TempFolder::read(units.names[1]), "new b");
  EXPECT_EQ(TempFolder::read(units.names[2]), "new c");
  EXPECT_EQ(units.folder.names(), (std::vector<std::string>{"a.env", "b.env", "c.env"}));
}

// A station's batch of boards: every temporary stays until the commit, so each needs its own
// name (they once clashed with the set's own first hundred).
TEST(OutputFileSet, HundredsOfFilesInOneFolder) {
  TempFolder folder;
  OutputFileSet set;
  constexpr std::size_t boards = 500;  // over a hundred, under the usual 1024 open files
  for (std::size_t i = 0; i < boards; ++i) {
    ASSERT_TRUE(set.add(folder.path() / ("SN-" + std::to_string(i) + ".env"))) << i;
    ASSERT_TRUE(set.write(i, std::to_string(i))) << i;
  }
  ASSERT_TRUE(set.commit());
  EXPECT_EQ(folder.names().size(), boards);
  EXPECT_EQ(TempFolder::read(folder.path() / "SN-499.env"), "499");
}

TEST(OutputFileSet, WithoutACommitNothingChanges) {
  ThreeUnits units;
  units.set = OutputFileSet();
  EXPECT_EQ(units.folder.names(), (std::vector<std::string>{"a.env", "c.env"}));
  EXPECT_EQ(TempFolder::read(units.names[2]), "old c");
}

#ifndef _WIN32
// A rename that fails midway (here: the last name became a folder after the files were opened):
// the names replaced before it get their old files back, new names go, nothing is left behind.
TEST(OutputFileSet, ARenameThatFailsMidwayLeavesEveryNameAsItWas) {
  ThreeUnits units;
  const fs::file_status statusBefore = fs::status(units.names[0]);
  fs::remove(units.names[2]);
  fs::create_directories(units.names[2] / "inside");
  const FileResult<void> committed = units.set.commit();
  ASSERT_FALSE(committed);
  EXPECT_EQ(units.set.failedIndex(), 2u);
  EXPECT_EQ(TempFolder::read(units.names[0]), "old a");
  EXPECT_EQ(fs::status(units.names[0]).permissions(), statusBefore.permissions());
  EXPECT_FALSE(fs::exists(units.names[1]));
  EXPECT_EQ(units.folder.names(), (std::vector<std::string>{"a.env", "c.env"}));
}
#endif

// Names that cannot join a set are refused when added, naming nothing, and leave nothing behind.
TEST(OutputFileSet, NamesThatLeadToOneFileOrCannotBeTakenBackAreRefused) {
  TempFolder folder;
  const fs::path kept = folder.write("kept.env", "old");
  std::vector<fs::path> refused = {folder.path() / "." / "kept.env", folder.path() / "sub" / ".." / "kept.env",
                                   folder.path() / "missing-folder" / "x.env"};
#ifndef _WIN32
  fs::create_directory(folder.path() / "sub");
  fs::create_symlink(kept, folder.path() / "link.env");
  fs::create_symlink(folder.path() / "new.env", folder.path() / "link-to-new.env");
  refused.push_back(folder.path() / "link.env");
  refused.push_back("/dev/null");
#else
  fs::create_directory(folder.path() / "sub");
  refused.push_back(folder.path() / "KEPT.ENV");
#endif
  OutputFileSet set;
  ASSERT_TRUE(set.add(kept));
  for (const fs::path& name : refused) {
    const FileResult<void> added = set.add(name);
    ASSERT_FALSE(added) << name;
    EXPECT_FALSE(added.error().reason.empty());
  }
#ifndef _WIN32
  // Two names of one file not there yet.
  ASSERT_TRUE(set.add(folder.path() / "new.env"));
  EXPECT_FALSE(set.add(folder.path() / "link-to-new.env"));
  EXPECT_EQ(set.size(), 2u);
#endif
}

}  // namespace
}  // namespace macbatch
