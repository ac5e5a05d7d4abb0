#include "batch/lookup_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "support/registry_files.h"

namespace macbatch {
namespace {

using testing::TempFolder;

class LookupCommand : public ::testing::Test {
 protected:
  LookupCommand() { testing::writeRegistryFiles(folder_); }

  const Registry& registry() {
    if (!registry_) registry_ = std::get<Registry>(testing::registryFromFolder(folder_.path()));
    return *registry_;
  }

  std::string lookUp(const std::vector<std::string>& inputs, const LookupLayout& layout = {}) {
    StringSink sink;
    BufferedWriter out(sink);
    ok_ = lookUpAddresses(inputs, registry(), layout, out, errors_);
    out.flush();
    return sink.text();
  }

  TempFolder folder_;
  std::optional<Registry> registry_;
  std::vector<std::string> errors_;
  bool ok_ = false;
};

TEST_F(LookupCommand, LongestMatchOrWhatKindOfAddressItIs) {
  struct Case {
    std::string input;
    std::string line;
  };
  const Case cases[] = {
      {"70:B3:D5:A1:23:45", "70:B3:D5:A1:23:45\tSmall Block Company"},  // MA-S within MA-M within MA-L
      {"70:B3:D5:A9:99:99", "70:B3:D5:A9:99:99\tMedium Block Company"},
      {"70:B3:D5:00:00:01", "70:B3:D5:00:00:01\tIEEE Registration Authority"},
      {"00:50:C2:12:3F:FF", "00:50:C2:12:3F:FF\tIndividual Block Lab"},
      {"00:50:C2:12:40:00", "00:50:C2:12:40:00\tIEEE Registration Authority"},
      {"ac1f6b000001", "AC:1F:6B:00:00:01\tSociété Générale 华为"},
      {"0000.0C12.3456", "00:00:0C:12:34:56\tCisco Systems, Inc"},
      {"02-60-8C-00-00-01", "02:60:8C:00:00:01\tlocally administered"},  // a historic assignment, local now
      {"01:00:5E:00:00:01", "01:00:5E:00:00:01\tmulticast"},
      {"03:00:0C:00:00:01", "03:00:0C:00:00:01\tmulticast"},
      {"FF:FF:FF:FF:FF:FF", "FF:FF:FF:FF:FF:FF\tbroadcast"},
      {"00:00:01:00:00:01", "00:00:01:00:00:01\tunknown"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lookUp({c.input}), c.line + "\n") << c.input;
    EXPECT_TRUE(ok_);
  }
  EXPECT_TRUE(errors_.empty());
}

// The kind column names the registry and block length of the longest match; a local address keeps
// the match the registry has for it (a historic MA-L, a Company ID where the copy lists them).
TEST_F(LookupCommand, KindColumnNamesBitsQuadrantAndMatch) {
  struct Case {
    std::string input;
    std::string kind;
  };
  const Case cases[] = {
      {"70:B3:D5:A1:23:45", "universal unicast MA-S/36"},
      {"70:B3:D5:A9:99:99", "universal unicast MA-M/28"},
      {"70:B3:D5:00:00:01", "universal unicast MA-L/24"},
      {"00:50:C2:12:3F:FF", "universal unicast IAB/36"},
      {"00:00:01:00:00:01", "universal unicast unregistered"},
      {"00:00:5E:00:01:07", "universal unicast unregistered IANA/VRRP"},
      {"01:00:5E:00:00:FB", "universal multicast unregistered IANA/IPv4-multicast"},
      {"01:00:0C:CC:CC:CC", "universal multicast MA-L/24"},
      {"02:60:8C:00:00:01", "local unicast AAI MA-L/24"},
      {"06:00:00:00:00:01", "local unicast reserved"},
      {"0A:00:00:00:00:01", "local unicast ELI"},
      {"0E:00:00:00:00:01", "local unicast SAI"},
      {"33:33:00:00:00:01", "local multicast AAI"},
      {"FF:FF:FF:FF:FF:FF", "broadcast"},
      {"00:00:00:00:00:00", "zero"},
  };
  LookupLayout layout;
  layout.showKind = true;
  for (const Case& c : cases) {
    const std::string line = lookUp({c.input}, layout);
    ASSERT_EQ(std::count(line.begin(), line.end(), '\t'), 2) << line;
    EXPECT_EQ(line.substr(line.rfind('\t') + 1), c.kind + "\n") << c.input;
  }
}

TEST_F(LookupCommand, PrintsInTheFormatAsked) {
  EXPECT_EQ(lookUp({"00:00:0C:12:34:56"}, LookupLayout{MacFormat::dot, true, "\r\n"}),
            "0000.0c12.3456\tCisco Systems, Inc\r\n");
}

TEST_F(LookupCommand, NamesAnInputThatIsNotAnAddressAndPrintsTheOthers) {
  EXPECT_EQ(lookUp({"00:00:0C:00:00:01", "00:00:0C:00:00", "", "00:00:0C:00:00:02"}),
            "00:00:0C:00:00:01\tCisco Systems, Inc\n00:00:0C:00:00:02\tCisco Systems, Inc\n");
  EXPECT_FALSE(ok_);
  EXPECT_EQ(errors_, (std::vector<std::string>{"--lookup: '00:00:0C:00:00' is not an address",
                                               "--lookup: '' is not an address"}));
}

TEST_F(LookupCommand, AnswersALineOrNamesItSkippingBlankOnes) {
  struct Case {
    std::string line;
    std::string answer;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {"  00:00:0C:00:00:01\r", "00:00:0C:00:00:01\tCisco Systems, Inc\n", std::nullopt},
      {"\r", "", std::nullopt},
      {"", "", std::nullopt},
      {"nonsense", "", "'nonsense' is not an address"},
      {"02:00:00:00:00:01", "02:00:00:00:00:01\tlocally administered\n", std::nullopt},
  };
  for (const Case& c : cases) {
    StringSink sink;
    BufferedWriter out(sink);
    EXPECT_EQ(lookUpLine(c.line, registry(), {}, out), c.error) << c.line;
    out.flush();
    EXPECT_EQ(sink.text(), c.answer) << c.line;
  }
}

TEST_F(LookupCommand, NamesTheOwnerAndItsBlockOrNoneOrTheInputThatIsNotAnAddress) {
  using Answer = std::variant<std::optional<AddressOwner>, std::string>;
  const auto owner = [](std::string organisation, std::string block) {
    return Answer(std::optional<AddressOwner>(AddressOwner{std::move(organisation), std::move(block)}));
  };
  const Answer none = std::optional<AddressOwner>();
  const struct {
    std::string input;
    Answer answer;
  } cases[] = {
      {"70:B3:D5:A1:23:45", owner("Small Block Company", "70:B3:D5:A1:20/36")},
      {" 70-b3-d5-a9-99-99\r", owner("Medium Block Company", "70:B3:D5:A0/28")},
      {"0000.0C12.3456", owner("Cisco Systems, Inc", "00:00:0C/24")},
      {"ac1f6b000001", owner("Société Générale 华为", "AC:1F:6B/24")},
      {"02:60:8C:00:00:01", none},  // a historic assignment, local now: --lookup names no owner
      {"01:00:5E:00:00:01", none},
      {"FF:FF:FF:FF:FF:FF", none},
      {"00:00:01:00:00:01", none},
      {"00:00:0C:00:00", Answer("'00:00:0C:00:00' is not an address")},
      {"", Answer("'' is not an address")},
      {" a\x1b]0;x\r", Answer("'a\\x1B]0;x' is not an address")},
  };
  for (const auto& c : cases) {
    const Answer answer = lookUpOwner(c.input, registry());
    ASSERT_EQ(answer.index(), c.answer.index()) << c.input;
    if (const auto* message = std::get_if<std::string>(&answer)) {
      EXPECT_EQ(*message, std::get<std::string>(c.answer)) << c.input;
      continue;
    }
    const auto& found = std::get<0>(answer);
    const auto& expected = std::get<0>(c.answer);
    ASSERT_EQ(found.has_value(), expected.has_value()) << c.input;
    if (!found) continue;
    EXPECT_EQ(found->organisation, expected->organisation) << c.input;
    EXPECT_EQ(found->block, expected->block) << c.input;
  }
}

// With a CID list, a local address in an assigned Company ID is named with its company, by --lookup
// and by programs alike; other local addresses, and a universal one under the same 24 bits, are not.
TEST(LookupCid, ALocalAddressInACompanyIdIsNamedWithItsCompany) {
  const std::string header = "Registry,Assignment,Organization Name,Organization Address\n";
  const std::string oui = header + "MA-L,02608C,Historic Maker,Street\n";
  const std::array<Registry::FileText, 4> four = {
      {{"oui.csv", oui}, {"mam.csv", header}, {"oui36.csv", header}, {"iab.csv", header}}};
  const std::string cid = header + "CID,0AE4B1,Company ID Holder Inc,Street\n";
  const Registry registry = std::get<Registry>(Registry::fromFiles(four, Registry::FileText{"cid.csv", cid}));
  StringSink sink;
  BufferedWriter out(sink);
  std::vector<std::string> errors;
  lookUpAddresses({"0A:E4:B1:00:00:01", "0A:E4:B2:00:00:01", "08:E4:B1:00:00:01", "02:60:8C:00:00:01",
                   "0B:E4:B1:00:00:01"},
                  registry, {}, out, errors);
  out.flush();
  EXPECT_EQ(sink.text(),
            "0A:E4:B1:00:00:01\tCompany ID Holder Inc\n"
            "0A:E4:B2:00:00:01\tlocally administered\n"
            "08:E4:B1:00:00:01\tunknown\n"
            "02:60:8C:00:00:01\tlocally administered\n"
            "0B:E4:B1:00:00:01\tmulticast\n");
  const auto owner = lookUpOwner("0a-e4-b1-00-00-01", registry);
  ASSERT_TRUE(std::get<std::optional<AddressOwner>>(owner).has_value());
  EXPECT_EQ(std::get<std::optional<AddressOwner>>(owner)->organisation, "Company ID Holder Inc");
  EXPECT_EQ(std::get<std::optional<AddressOwner>>(owner)->block, "0A:E4:B1/24");
}

TEST_F(LookupCommand, ListsTheMatchingBlocksOfEveryLengthInAnyCase) {
  struct Case {
    std::string filter;
    bool lower;
    std::string listing;
    std::size_t count;
  };
  const Case cases[] = {
      {"cisco", false, "00:00:0C/24\tCisco Systems, Inc\n00:E0:FC/24\tCISCO-LIKE \"Quoted\" Ltd\n", 2},
      {"GÉNÉRALE", false, "AC:1F:6B/24\tSociété Générale 华为\n", 1},
      {"Générale", true, "ac:1f:6b/24\tSociété Générale 华为\n", 1},
      {"block", false,
       "00:50:C2:12:30/36\tIndividual Block Lab\n70:B3:D5:A0/28\tMedium Block Company\n"
       "70:B3:D5:A1:20/36\tSmall Block Company\n",
       3},
      {"no such company", false, "", 0},
  };
  for (const Case& c : cases) {
    StringSink sink;
    BufferedWriter out(sink);
    EXPECT_EQ(listVendors(c.filter, registry(), LookupLayout{MacFormat::colon, c.lower, "\n"}, out), c.count);
    out.flush();
    EXPECT_EQ(sink.text(), c.listing) << c.filter;
  }
  StringSink all;
  BufferedWriter out(all);
  EXPECT_EQ(listVendors("", registry(), {}, out), 9u);
}

}  // namespace
}  // namespace macbatch
