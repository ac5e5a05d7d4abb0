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
  auto opened = OutputFile::open(target);
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<OutputFile>>(opened)) << std::get<std::string>(opened);
  OutputFile& file = *std::get<std::unique_ptr<OutputFile>>(opened);
  EXPECT_TRUE(file.write("new"));
  EXPECT_TRUE(file.commit()) << file.failure();
  EXPECT_EQ(TempFolder::read(target), "new");
  EXPECT_TRUE(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"hidden.txt"});
}

}  // namespace
}  // namespace macbatch
