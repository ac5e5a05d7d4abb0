#include "update/registry_changes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace macbatch {
namespace {

using Rows = std::vector<RegistryCsvRow>;

Registry registryOf(Rows maL, Rows maS, std::optional<Rows> cids) {
  std::array<Rows, 4> blocks;
  blocks[0] = std::move(maL);
  blocks[2] = std::move(maS);
  return Registry(std::move(blocks), std::move(cids));
}

// Two editions: blocks kept, renamed, withdrawn and new in two registries, and a CID list that the
// older one lacks.
TEST(CompareRegistries, NamesEachNewWithdrawnAndRenamedBlockPerRegistry) {
  const Registry before = registryOf({{0x000001, "Kept"}, {0x000002, "Old Name"}, {0x000003, "Withdrawn Ltd"}},
                                     {{0x70B3D5001, "Small Kept"}, {0x70B3D5002, "Small Gone"}}, std::nullopt);
  const Registry after =
      registryOf({{0x000000, "First New"}, {0x000001, "Kept"}, {0x000002, "New Name"}, {0x0000FF, "Last New"}},
                 {{0x70B3D5001, "Small Kept"}, {0x70B3D5003, "Small New"}}, Rows{{0x0AE4B1, "A Company ID"}});
  const std::vector<RegistryChange> expected = {
      {RegistryKind::maL, ChangeKind::added, 0x000000, "First New", ""},
      {RegistryKind::maL, ChangeKind::renamed, 0x000002, "New Name", "Old Name"},
      {RegistryKind::maL, ChangeKind::withdrawn, 0x000003, "Withdrawn Ltd", ""},
      {RegistryKind::maL, ChangeKind::added, 0x0000FF, "Last New", ""},
      {RegistryKind::maS, ChangeKind::withdrawn, 0x70B3D5002, "Small Gone", ""},
      {RegistryKind::maS, ChangeKind::added, 0x70B3D5003, "Small New", ""},
      {RegistryKind::cid, ChangeKind::added, 0x0AE4B1, "A Company ID", ""},
  };
  EXPECT_EQ(compareRegistries(before, after), expected);
  EXPECT_TRUE(compareRegistries(after, after).empty());

  const auto counts = countChanges(expected);
  EXPECT_EQ(counts[0].added, 2u);
  EXPECT_EQ(counts[0].withdrawn, 1u);
  EXPECT_EQ(counts[0].renamed, 1u);
  EXPECT_EQ(counts[2].withdrawn, 1u);
  EXPECT_EQ(counts[4].added, 1u);
  EXPECT_EQ(changedBlock(expected[4]), "70:B3:D5:00:20:00/36");
  EXPECT_EQ(changedBlock(expected[6]), "0A:E4:B1:00:00:00/24");

  const std::string file = changesFileText(expected);
  EXPECT_EQ(file.substr(0, file.find('\n', file.find('\n') + 1) + 1),
            "MA-L\tnew\t000000\tFirst New\nMA-L\trenamed\t000002\tNew Name\tOld Name\n");
  const auto back = parseChangesFile(file);
  ASSERT_TRUE(std::holds_alternative<std::vector<RegistryChange>>(back)) << std::get<std::string>(back);
  EXPECT_EQ(std::get<std::vector<RegistryChange>>(back), expected);
}

TEST(ParseChangesFile, RefusesWhatNoUpdateWrote) {
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {"MA-L\tnew\t000000\tA", "line 1: cut short"},
      {"MA-L\tnew\t000000\n", "line 1: expected 4 or 5 fields"},
      {"MA-X\tnew\t000000\tA\n", "line 1: no registry is named so"},
      {"MA-L\tgone\t000000\tA\n", "line 1: no change is named so"},
      {"MA-L\tnew\t00000\tA\n", "line 1: the assignment is not"},
      {"MA-S\tnew\t000000\tA\n", "line 1: the assignment is not"},
      {"MA-L\tnew\t00000G\tA\n", "line 1: the assignment is not"},
      {"MA-L\tnew\t-00001\tA\n", "line 1: the assignment is not"},
      {"MA-L\tnew\t000000\tA\tB\n", "line 1: a rename, and only a rename"},
      {"MA-L\tnew\t000000\tA\nMA-L\trenamed\t000001\tA\n", "line 2: a rename, and only a rename"},
  };
  for (const auto& c : cases) {
    const auto parsed = parseChangesFile(c.text);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.text;
    EXPECT_EQ(std::get<std::string>(parsed).rfind(c.reason, 0), 0u) << std::get<std::string>(parsed);
  }
  EXPECT_TRUE(std::get<std::vector<RegistryChange>>(parseChangesFile("")).empty());
}

}  // namespace
}  // namespace macbatch
