#include "update/registry_copies.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <algorithm>
#include <thread>
#include <optional>
#include <utility>
#include <variant>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "update/registry_files.h"
#include "update/registry_folder.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace macbatch {
namespace {

using testing::TempFolder;

const std::filesystem::path fixture = MACBATCH_TEST_DATA_DIR "/fixture";

void dateFiles(const std::filesystem::path& folder, std::filesystem::file_time_type when) {
  for (const RegistryFile& file : registryFiles) {
    if (std::filesystem::exists(folder / file.name)) std::filesystem::last_write_time(folder / file.name, when);
  }
}

class RegistryCopiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy(fixture, updated());
    std::filesystem::copy(fixture, system());
  }
  std::filesystem::path updated() const { return folder_.path() / "updated"; }
  std::filesystem::path system() const { return folder_.path() / "system"; }

  ChosenCopy choose(std::optional<std::filesystem::path> updatedPlace) {
    return chooseCopy({updatedPlace, system()},
                      [this](const std::string& line) { warnings_.push_back(line); });
  }

  TempFolder folder_;
  std::vector<std::string> warnings_;
};

const auto longAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 8);
const auto lately = std::filesystem::file_time_type::clock::now();

std::string utf8Path(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string fixtureText(std::string_view name) { return TempFolder::read(fixture / name); }

// What a file of a copy may be besides a good one: each is refused with the file's name and the cause.
TEST(ReadCopy, NamesTheFileTheLineAndTheCause) {
  enum class Shape { text, folder, pipe, endlessDevice, huge };
  struct File {
    std::string name;
    Shape shape;
    std::string text;
  };
  struct Case {
    const char* what;
    std::vector<File> files;
    const char* file;
    const char* causePart;
  };
  std::vector<File> goodThree;
  for (const char* name : {"oui.csv", "mam.csv", "oui36.csv"})
    goodThree.push_back({name, Shape::text, fixtureText(name)});
  const auto withIab = [&](Shape shape, std::string text = {}) {
    auto files = goodThree;
    files.push_back({"iab.csv", shape, std::move(text)});
    return files;
  };
  const std::string header = "Registry,Assignment,Organization Name,Organization Address\n";
  std::vector<Case> cases = {
      {"empty folder", {}, "oui.csv", ": "},
      {"only oui.csv", {{"oui.csv", Shape::text, fixtureText("oui.csv")}}, "mam.csv", ": "},
      {"oui.csv is a folder", {{"oui.csv", Shape::folder, ""}}, "oui.csv", ": "},
      {"bad row", withIab(Shape::text, header + "IAB,0050C2123,Lab,\nIAB,0050C212,Lab,\n"), "iab.csv:3:",
       "not 9 hex digits"},
      {"empty iab.csv", withIab(Shape::text), "iab.csv", "empty"},
      {"far too large", withIab(Shape::huge), "iab.csv", "larger than 64 MiB"},
  };
#ifndef _WIN32
  cases.push_back({"a pipe, which would wait for a writer", withIab(Shape::pipe), "iab.csv", "not a regular file"});
  cases.push_back({"a link to an endless device", withIab(Shape::endlessDevice), "iab.csv", "not a regular file"});
#endif
  for (const Case& c : cases) {
    const TempFolder folder;
    for (const File& file : c.files) {
      const std::filesystem::path path = folder.path() / file.name;
      switch (file.shape) {
        case Shape::text:
          folder.write(file.name, file.text);
          break;
        case Shape::folder:
          std::filesystem::create_directory(path);
          break;
        case Shape::huge:
          folder.write(file.name, header);
          std::filesystem::resize_file(path, largestRegistryFile + 1);
          break;
#ifndef _WIN32
        case Shape::pipe:
          ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
          break;
        case Shape::endlessDevice:
          std::filesystem::create_symlink("/dev/zero", path);
          break;
#else
        default:
          break;
#endif
      }
    }
    const auto read = readCopy(folder.path());
    const auto* error = std::get_if<std::string>(&read);
    if (error == nullptr) {
      ADD_FAILURE() << c.what << ": read";
      continue;
    }
    EXPECT_TRUE(error->starts_with(utf8Path(folder.path() / c.file))) << c.what << ": " << *error;
    EXPECT_NE(error->find(c.causePart), std::string::npos) << c.what << ": " << *error;
  }
  EXPECT_TRUE(std::holds_alternative<std::string>(readCopy(fixture / "no such folder")));
}

// The fixture with each name that says "Old" saying `edition` instead.
std::vector<NamedText> editionOf(std::string_view edition) {
  std::vector<NamedText> files;
  for (const RegistryFile& file : registryFiles) {
    if (file.kind == RegistryKind::cid) continue;  // the fixture, as Debian's copy, has none
    std::string text = fixtureText(file.name);
    for (std::size_t at; (at = text.find("Old ")) != std::string::npos;) text.replace(at, 3, edition);
    files.push_back({std::string(file.name), std::move(text), std::nullopt});
  }
  return files;
}

std::string vendorIn(const std::filesystem::path& folder) {
  const auto read = readCopy(folder);
  if (const auto* error = std::get_if<std::string>(&read)) return *error;
  return std::string(std::get<ReadCopy>(read).registry.lookup(0x000001000000)->organisation);
}

std::vector<std::string> editionsIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_directory()) names.push_back(utf8Path(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A copy of an earlier version (the four files in the folder) is read, and replaced by editions; the
// edition replaced stays for readers that read the pointer just before, older ones go.
TEST(CopyEditions, EachUpdateKeepsTheEditionItReplacesAndRemovesTheOlderOnes) {
  const TempFolder folder;
  const std::filesystem::path copy = folder.path() / "registry";
  std::filesystem::copy(fixture, copy);
  EXPECT_EQ(vendorIn(copy), "Old Vendor 1");

  const auto first = addEdition(copy, editionOf("First"));
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(first)) << std::get<std::string>(first);
  EXPECT_EQ(vendorIn(copy), "First Vendor 1");
  EXPECT_TRUE(std::filesystem::exists(copy / "oui.csv"));  // the copy it replaced, for readers still on it

  const auto second = addEdition(copy, editionOf("Second"));
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(second));
  EXPECT_EQ(vendorIn(copy), "Second Vendor 1");
  EXPECT_FALSE(std::filesystem::exists(copy / "oui.csv"));
  const auto third = addEdition(copy, editionOf("Third"));
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(third));
  const std::vector<std::string> expected = {
      utf8Path(std::get<std::filesystem::path>(second).filename()),
      utf8Path(std::get<std::filesystem::path>(third).filename())};
  EXPECT_EQ(editionsIn(copy), (std::vector<std::string>{std::min(expected[0], expected[1]),
                                                        std::max(expected[0], expected[1])}));
  EXPECT_EQ(vendorIn(copy), "Third Vendor 1");

  // One newer than the edition replaced may be another user's update, writing through a link.
  const std::string newer = "edition-ffffffffffffffff-0000000000000000";
  std::filesystem::create_directory(copy / newer);
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(addEdition(copy, editionOf("Fourth"))));
  EXPECT_TRUE(std::filesystem::exists(copy / newer));
  EXPECT_EQ(editionsIn(copy).size(), 3u);
}

TEST(CopyEditions, APointerThatNamesNoEditionIsReportedNotFollowed) {
  const TempFolder folder;
  for (const char* pointer : {"../../etc\n", "", "edition-GONE\n"}) {
    folder.write("current", pointer);
    const auto read = readCopy(folder.path());
    ASSERT_TRUE(std::holds_alternative<std::string>(read)) << pointer;
    EXPECT_NE(std::get<std::string>(read).find("current: names no edition"), std::string::npos)
        << std::get<std::string>(read);
  }
  folder.write("current", "edition-0123\n");
  EXPECT_NE(vendorIn(folder.path()).find("edition-0123"), std::string::npos) << vendorIn(folder.path());
}

// An MA-L and an MA-M answer of each read come from one edition, however updates switch them.
TEST(CopyEditions, ReadsBesideAlternatingUpdatesEachGiveOneEdition) {
  const TempFolder folder;
  const std::filesystem::path copy = folder.path() / "registry";
  const std::array<std::vector<NamedText>, 2> editions = {editionOf("First"), editionOf("Second")};
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(addEdition(copy, editions[0])));
  std::atomic<bool> stop = false;
  std::vector<std::string> failures;
  std::thread updates([&] {
    for (std::size_t turn = 1; !stop; ++turn) {
      const auto added = addEdition(copy, editions[turn % 2]);
      if (const auto* failure = std::get_if<std::string>(&added)) failures.push_back(*failure);
    }
  });
  const auto firstWord = [](std::string_view name) { return std::string(name.substr(0, name.find(' '))); };
  for (int read = 0; read < 300; ++read) {
    const auto copyRead = readCopy(copy);
    if (const auto* error = std::get_if<std::string>(&copyRead)) {
      ADD_FAILURE() << *error;
      continue;
    }
    const Registry& registry = std::get<ReadCopy>(copyRead).registry;
    const std::string maL = firstWord(registry.lookup(0x000001000000)->organisation);
    const std::string maM = firstWord(registry.lookup(0x000001200000)->organisation);
    EXPECT_EQ(maL, maM) << "read " << read;
  }
  stop = true;
  updates.join();
  EXPECT_EQ(failures, std::vector<std::string>{});
}

Registry registryOf(const std::vector<NamedText>& files) {
  std::array<Registry::FileText, 4> texts;
  for (std::size_t index = 0; index < texts.size(); ++index) texts[index] = {files[index].name, files[index].text};
  return std::get<Registry>(Registry::fromFiles(texts));
}

// The index spares a run the parse while the files are those it was made from; a file changed
// since (another size) is read instead.
TEST(CopyEditions, TheIndexIsReadWhileTheFilesKeepTheirSizes) {
  const TempFolder folder;
  const std::filesystem::path copy = folder.path() / "registry";
  std::vector<NamedText> files = editionOf("First");
  const std::vector<NamedText> other = editionOf("Index");  // as long a word: the same sizes
  files.push_back({std::string(copyIndexName),
                   copyIndex({files[0].text, files[1].text, files[2].text, files[3].text}, registryOf(other)),
                   std::nullopt});
  const auto added = addEdition(copy, files);
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(added));
  EXPECT_EQ(vendorIn(copy), "Index Vendor 1");
  std::ofstream(std::get<std::filesystem::path>(added) / "mam.csv", std::ios::app) << "MA-M,ABCDEF0,Added,Street\n";
  EXPECT_EQ(vendorIn(copy), "First Vendor 1");
}

#ifndef _WIN32
// A user who keeps the copy elsewhere through a link keeps the link: the update goes where it points.
TEST(CopyEditions, ACopyFolderThatIsALinkStaysALink) {
  const TempFolder folder;
  std::filesystem::copy(fixture, folder.path() / "elsewhere");
  std::filesystem::create_directory_symlink(folder.path() / "elsewhere", folder.path() / "registry");
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(addEdition(folder.path() / "registry", editionOf("Linked"))));
  EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "registry"));
  EXPECT_EQ(vendorIn(folder.path() / "elsewhere"), "Linked Vendor 1");
}

// A link named like an old edition is removed as a link: what it leads to is not the copy's.
TEST(CopyEditions, ALinkNamedLikeAnEditionIsRemovedNotWhatItLeadsTo) {
  const TempFolder folder;
  const std::filesystem::path copy = folder.path() / "registry";
  std::filesystem::copy(fixture, copy);
  std::filesystem::create_directory(folder.path() / "precious");
  folder.write("precious/keep.txt", "keep");
  std::filesystem::create_directory_symlink(folder.path() / "precious", copy / "edition-link");
  for (const char* name : {"One", "Two"}) {
    ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(addEdition(copy, editionOf(name))));
  }
  EXPECT_EQ(TempFolder::read(folder.path() / "precious" / "keep.txt"), "keep");
}
#endif

TEST_F(RegistryCopiesTest, TheUpdatedCopyComesFirst) {
  const ChosenCopy copy = choose(updated());
  EXPECT_EQ(copy.kind, CopyKind::updated);
  EXPECT_EQ(copy.folder, updated());
  EXPECT_TRUE(warnings_.empty());
}

TEST_F(RegistryCopiesTest, TheSystemCopyOnlyWhenNewerThanTheBuiltInOne) {
  dateFiles(system(), longAgo);
  EXPECT_EQ(choose(std::nullopt).kind, CopyKind::builtIn);
  dateFiles(system(), lately);
  EXPECT_EQ(choose(std::nullopt).kind, CopyKind::system);
  EXPECT_EQ(choose(folder_.path() / "never-updated").kind, CopyKind::system);
  EXPECT_TRUE(warnings_.empty());
}

TEST_F(RegistryCopiesTest, ACopyThatCannotBeReadIsNamedAndTheNextOneUsed) {
  dateFiles(system(), lately);
  folder_.write("updated/mam.csv",
                "Registry,Assignment,Organization Name,Organization Address\nMA-M,XYZ,A,B\n");
  EXPECT_EQ(choose(updated()).kind, CopyKind::system);
  folder_.write("system/oui36.csv", "");
  EXPECT_EQ(choose(updated()).kind, CopyKind::builtIn);
  ASSERT_EQ(warnings_.size(), 3u);
  EXPECT_NE(warnings_[0].find("updated registry copy in " + folder_.text("updated")), std::string::npos);
  EXPECT_NE(warnings_[0].find("mam.csv:2: the assignment 'XYZ'"), std::string::npos) << warnings_[0];
  EXPECT_NE(warnings_[2].find("system registry copy"), std::string::npos) << warnings_[2];
  EXPECT_NE(warnings_[2].find("oui36.csv"), std::string::npos) << warnings_[2];
}

TEST_F(RegistryCopiesTest, TheDescriptionGivesEachFilesDateAndRows) {
  dateFiles(updated(), lately);
  const auto described = describeCopy(choose(updated()));
  EXPECT_EQ(described[0].file, "oui.csv");
  EXPECT_EQ(described[0].rows, 11u);
  EXPECT_EQ(described[3].file, "iab.csv");
  EXPECT_EQ(described[3].rows, 1u);
  EXPECT_EQ(described[0].date, copyDate(updated()));
  EXPECT_GT(described[0].date, std::string(builtInRegistryDate()));

  EXPECT_EQ(described[4].file, "cid.csv");
  EXPECT_FALSE(described[4].present);

  const auto builtIn = describeCopy({CopyKind::builtIn, std::nullopt, Registry::builtIn(), {}});
  EXPECT_EQ(builtIn[1].date, builtInRegistryDate());
  EXPECT_EQ(builtIn[1].rows, Registry::builtIn().size(RegistryKind::maM));
  EXPECT_FALSE(builtIn[4].present);
}

// A CID list beside the four files is read with them, through the index as without it; one that is
// there but broken makes the copy unreadable, as a broken file of the four does.
TEST_F(RegistryCopiesTest, ACidListBesideTheFourIsReadAndABrokenOneIsAnError) {
  const std::string header = "Registry,Assignment,Organization Name,Organization Address\n";
  std::vector<NamedText> files = editionOf("Listed");
  files.push_back({"cid.csv", header + "CID,0AE4B1,Company ID Holder Inc,Road\n", std::nullopt});
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(addEdition(updated(), files)));
  for (const bool indexed : {false, true}) {
    SCOPED_TRACE(indexed ? "with an index" : "without an index");
    if (indexed) {
      const Registry parsed = std::get<ReadCopy>(readCopy(updated())).registry;
      std::array<std::string_view, registryFiles.size()> texts;
      for (std::size_t index = 0; index < files.size(); ++index) texts[index] = files[index].text;
      files.push_back({std::string(copyIndexName), copyIndex(texts, parsed), std::nullopt});
      ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(addEdition(updated(), files)));
    }
    const auto read = readCopy(updated());
    ASSERT_TRUE(std::holds_alternative<ReadCopy>(read)) << std::get<std::string>(read);
    EXPECT_EQ(std::get<ReadCopy>(read).indexed, indexed);
    const Registry& registry = std::get<ReadCopy>(read).registry;
    EXPECT_TRUE(registry.hasCidList());
    EXPECT_EQ(registry.lookup(0x0AE4B1000001)->organisation, "Company ID Holder Inc");
    EXPECT_EQ(registry.lookup(0x0AE4B1000001)->kind, RegistryKind::cid);
    const auto described = describeCopy(choose(updated()));
    EXPECT_TRUE(described[4].present);
    EXPECT_EQ(described[4].rows, 1u);
  }
  files.resize(blockFileCount);
  files.push_back({"cid.csv", header + "MA-L,0AE4B1,Company ID Holder Inc,Road\n", std::nullopt});
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(addEdition(updated(), files)));
  const auto broken = readCopy(updated());
  ASSERT_TRUE(std::holds_alternative<std::string>(broken));
  EXPECT_NE(std::get<std::string>(broken).find("cid.csv:2: the registry is 'MA-L', not CID"), std::string::npos)
      << std::get<std::string>(broken);
}

}  // namespace
}  // namespace macbatch
