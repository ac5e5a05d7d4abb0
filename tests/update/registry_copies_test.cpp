#include "update/registry_copies.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "update/registry_files.h"

namespace macbatch {
namespace {

using testing::TempFolder;

const std::filesystem::path fixture = MACBATCH_TEST_DATA_DIR "/fixture";

void dateFiles(const std::filesystem::path& folder, std::filesystem::file_time_type when) {
  for (const RegistryFile& file : registryFiles) std::filesystem::last_write_time(folder / file.name, when);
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

  const auto builtIn = describeCopy({CopyKind::builtIn, std::nullopt, Registry::builtIn()});
  EXPECT_EQ(builtIn[1].date, builtInRegistryDate());
  EXPECT_EQ(builtIn[1].rows, Registry::builtIn().size(RegistryKind::maM));
}

}  // namespace
}  // namespace macbatch
