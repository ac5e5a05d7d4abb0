// What Windows keeps of a file that an output file replaces.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>

#include "files/output_file.h"
#include "support/temp_folder.h"

namespace macbatch {
namespace {

using testing::TempFolder;

TEST(OutputFileOnWindows, AReplacedFileKeepsItsAttributes) {
  TempFolder folder;
  const std::filesystem::path target = folder.write("hidden.txt", "old");
  ASSERT_TRUE(SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  FileResult<std::unique_ptr<OutputFile>> opened = OutputFile::open(target);
  ASSERT_TRUE(opened) << opened.error().reason;
  OutputFile& file = **opened;
  EXPECT_TRUE(file.write("new"));
  const FileResult<void> committed = file.commit();
  EXPECT_TRUE(committed) << committed.error().reason;
  EXPECT_EQ(TempFolder::read(target), "new");
  EXPECT_TRUE(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"hidden.txt"});
}

// Relative names and names written with '/' are replaced too, the second time as the first.
TEST(OutputFileOnWindows, AnExistingFileIsReplacedWhateverTheNameLooksLike) {
  TempFolder folder;
  std::filesystem::create_directory(folder.path() / "sub");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  std::wstring slashed = (folder.path() / "sub" / "slashed.txt").native();
  std::replace(slashed.begin(), slashed.end(), L'\\', L'/');
  for (const std::filesystem::path& name :
       {std::filesystem::path(L"batch.txt"), std::filesystem::path(L"sub/batch.txt"),
        std::filesystem::path(L".\\relative.txt"), std::filesystem::path(slashed)}) {
    for (const char* round : {"made", "replaced"}) {
      FileResult<std::unique_ptr<OutputFile>> opened = OutputFile::open(name);
      if (!opened) {
        ADD_FAILURE() << name << " " << round << ": " << opened.error().reason;
        continue;
      }
      EXPECT_TRUE((*opened)->write(round));
      const FileResult<void> committed = (*opened)->commit();
      EXPECT_TRUE(committed) << name << " " << round << ": " << committed.error().reason;
      EXPECT_EQ(TempFolder::read(name), round) << name;
    }
  }
  std::filesystem::current_path(before);
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"batch.txt", "relative.txt", "sub"}));
}

}  // namespace
}  // namespace macbatch
