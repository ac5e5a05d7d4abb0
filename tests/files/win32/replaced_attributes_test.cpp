// What Windows keeps of a file that an output file replaces.

#include <gtest/gtest.h>
#include <windows.h>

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

}  // namespace
}  // namespace macbatch
