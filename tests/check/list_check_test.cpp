#include "check/list_check.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "batch/address_description.h"
#include "check/check_report.h"
#include "support/registry_files.h"

namespace macbatch {
namespace {

using testing::TempFolder;

class FakeLedger final : public LedgerView {
 public:
  std::map<MacAddress, LedgerHolding> holdings;
  int asked = 0;
  LedgerHolding holding(MacAddress address) override {
    ++asked;
    const auto found = holdings.find(address);
    return found == holdings.end() ? LedgerHolding::none : found->second;
  }
};

class ListCheckTest : public ::testing::Test {
 protected:
  ListCheckTest() {
    testing::writeRegistryFiles(folder_);
    registry_ = std::get<Registry>(testing::registryFromFolder(folder_.path()));
  }

  // The report of the inputs, each a text as read from a file, as the program prints it.
  std::string checked(const std::vector<std::string>& inputs, bool json = false,
                      LedgerView* ledger = nullptr) {
    names_.clear();
    for (std::size_t i = 0; i < inputs.size(); ++i) names_.push_back("list" + std::to_string(i + 1) + ".txt");
    StringSink sink;
    BufferedWriter out(sink);
    CheckReport report(out, json, "\n", names_);
    ListCheck check(*registry_, ledger, report);
    for (std::uint32_t source = 0; source < inputs.size(); ++source) {
      TextInput input(inputs[source]);
      EXPECT_TRUE(check.checkInput(source, input));
    }
    counts_ = check.counts();
    report.finish(counts_);
    out.flush();
    return sink.text();
  }

  TempFolder folder_;
  std::optional<Registry> registry_;
  std::vector<std::string> names_;
  CheckCounts counts_;
};

// One line of input and every line the check prints for it, as the first line of a file.
TEST_F(ListCheckTest, EachKindOfLine) {
  struct Case {
    std::string line;
    std::string report;
  };
  const Case cases[] = {
      {"00:00:0C:12:34:56", ""},
      {"70:B3:D5:00:00:01", ""},  // the MA-L's own part, outside its MA-M
      {"   0000.0c12.3456  \r", ""},
      {"", ""},
      {"00:00:0C:12:34", "list1.txt:1: not-address: '00:00:0C:12:34'\n"},
      {"00:00:0C:12:34:56 x", "list1.txt:1: not-address: '00:00:0C:12:34:56 x'\n"},
      {"\x1B[2Jhello", "list1.txt:1: not-address: '\\x1B[2Jhello'\n"},
      {"01:00:0C:CC:CC:CC", "list1.txt:1: multicast: 01:00:0C:CC:CC:CC\n"},
      {"33:33:00:00:00:01", "list1.txt:1: multicast: 33:33:00:00:00:01\n"},
      {"01:00:5E:00:00:FB",
       "list1.txt:1: multicast: 01:00:5E:00:00:FB\nlist1.txt:1: iana: 01:00:5E:00:00:FB IPv4-multicast\n"},
      {"FF-FF-FF-FF-FF-FF", "list1.txt:1: broadcast: FF:FF:FF:FF:FF:FF\n"},
      {"000000000000", "list1.txt:1: zero: 00:00:00:00:00:00\n"},
      {"00:00:5E:00:01:07", "list1.txt:1: iana: 00:00:5E:00:01:07 VRRP\n"},
      {"00:00:5E:00:02:01", "list1.txt:1: iana: 00:00:5E:00:02:01 VRRP-IPv6\n"},
      {"00:00:5E:00:53:10", "list1.txt:1: iana: 00:00:5E:00:53:10 documentation\n"},
      {"02:00:00:00:00:01", "list1.txt:1: local: 02:00:00:00:00:01 AAI\n"},
      {"06:00:00:00:00:01", "list1.txt:1: local: 06:00:00:00:00:01 reserved\n"},
      {"0A:11:22:00:00:01", "list1.txt:1: local: 0A:11:22:00:00:01 ELI\n"},
      {"0E:00:00:00:00:01", "list1.txt:1: local: 0E:00:00:00:00:01 SAI\n"},
      {"02:60:8C:00:00:01", "list1.txt:1: local: 02:60:8C:00:00:01 AAI MA-L/24 '3Com Corporation'\n"},
      {"00:00:01:00:00:01", "list1.txt:1: unregistered: 00:00:01:00:00:01\n"},
      {"70:B3:D5:A1:23:45",
       "list1.txt:1: block-owner: 70:B3:D5:A1:23:45 MA-S/36 'Small Block Company', MA-L/24 'IEEE "
       "Registration "
       "Authority'\n"},
      {"70:B3:D5:A9:99:99",
       "list1.txt:1: block-owner: 70:B3:D5:A9:99:99 MA-M/28 'Medium Block Company', MA-L/24 'IEEE "
       "Registration "
       "Authority'\n"},
      {"00:50:C2:12:3F:FF",
       "list1.txt:1: block-owner: 00:50:C2:12:3F:FF IAB/36 'Individual Block Lab', MA-L/24 'IEEE "
       "Registration "
       "Authority'\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(checked({c.line + "\n"}), c.report) << c.line;
}

// Every later place of an address is reported, each naming the first, within a file and across files
// whatever form the address is written in.
TEST_F(ListCheckTest, RepeatsWithinAndAcrossFiles) {
  EXPECT_EQ(checked({"00:00:0C:00:00:01\n00:00:0C:00:00:02\n00-00-0c-00-00-01\n",
                     "\n0000.0C00.0002\n00000C000001\n"}),
            "list1.txt:3: repeated: 00:00:0C:00:00:01 first at list1.txt:1\n"
            "list2.txt:2: repeated: 00:00:0C:00:00:02 first at list1.txt:2\n"
            "list2.txt:3: repeated: 00:00:0C:00:00:01 first at list1.txt:1\n");
  EXPECT_EQ(counts_.lines, 6u);
  EXPECT_EQ(counts_.addresses, 5u);
  EXPECT_EQ(counts_.distinct, 2u);
  EXPECT_EQ(counts_.findings[static_cast<std::size_t>(FindingKind::repeated)], 3u);
}

// Lists as editors and shells save them: the same findings at the same line numbers.
TEST_F(ListCheckTest, ByteOrderMarksUtf16AndCrLf) {
  const std::string expected =
      "list1.txt:2: not-address: 'oops'\nlist1.txt:3: repeated: 00:00:0C:00:00:01 first at list1.txt:1\n";
  auto utf16 = [](std::string_view text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : text) bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return bytes;
  };
  const std::string lines = "00:00:0C:00:00:01\r\noops\r\n00:00:0C:00:00:01\r\n";
  EXPECT_EQ(checked({lines}), expected);
  EXPECT_EQ(checked({"\xEF\xBB\xBF" + lines}), expected);
  EXPECT_EQ(checked({utf16(lines, false)}), expected);
  EXPECT_EQ(checked({utf16(lines, true)}), expected);
  EXPECT_EQ(checked({"00:00:0C:00:00:01\roops"}), "list1.txt:1: not-address: '00:00:0C:00:00:01\\x0Doops'\n");
}

TEST_F(ListCheckTest, TheLedgerIsAskedOncePerAddress) {
  FakeLedger ledger;
  ledger.holdings = {{0x00000C000001, LedgerHolding::held}, {0x00000C000002, LedgerHolding::released}};
  EXPECT_EQ(checked({"00:00:0C:00:00:01\n00:00:0C:00:00:02\n00:00:0C:00:00:03\n00:00:0C:00:00:01\n"}, false,
                    &ledger),
            "list1.txt:1: ledger-held: 00:00:0C:00:00:01\n"
            "list1.txt:2: ledger-released: 00:00:0C:00:00:02\n"
            "list1.txt:4: repeated: 00:00:0C:00:00:01 first at list1.txt:1\n");
  EXPECT_EQ(ledger.asked, 3);
}

TEST_F(ListCheckTest, JsonDocumentOfFindingsAndSummary) {
  EXPECT_EQ(
      checked({"00:00:0C:00:00:01\nbad \"line\"\n", "00:00:0c:00:00:01\n"}, true),
      "{\"findings\": [\n"
      "  {\"file\": \"list1.txt\", \"line\": 2, \"kind\": \"not-address\", \"address\": null, \"detail\": "
      "\"bad \\\"line\\\"\"},\n"
      "  {\"file\": \"list2.txt\", \"line\": 1, \"kind\": \"repeated\", \"address\": \"00:00:0C:00:00:01\", "
      "\"detail\": \"\", \"first\": {\"file\": \"list1.txt\", \"line\": 1}}\n"
      "], \"summary\": {\"lines\": 3, \"addresses\": 2, \"distinct\": 1, \"not-address\": 1, \"repeated\": "
      "1, "
      "\"multicast\": 0, \"broadcast\": 0, \"zero\": 0, \"iana\": 0, \"local\": 0, \"unregistered\": 0, "
      "\"block-owner\": 0, \"ledger-held\": 0, \"ledger-released\": 0}}\n");
  EXPECT_EQ(
      checked({""}, true),
      "{\"findings\": [], \"summary\": {\"lines\": 0, \"addresses\": 0, \"distinct\": 0, \"not-address\": 0, "
      "\"repeated\": 0, \"multicast\": 0, \"broadcast\": 0, \"zero\": 0, \"iana\": 0, \"local\": 0, "
      "\"unregistered\": 0, \"block-owner\": 0, \"ledger-held\": 0, \"ledger-released\": 0}}\n");
}

TEST_F(ListCheckTest, SummaryCountsEveryKind) {
  checked({"00:00:0C:00:00:01\n\nx\n00:00:0C:00:00:01\nFF:FF:FF:FF:FF:FF\n"});
  EXPECT_EQ(summaryLine(counts_),
            "5 lines, 3 addresses (2 distinct): 1 not-address, 1 repeated, 0 multicast, 1 broadcast, 0 zero, "
            "0 iana, 0 local, 0 unregistered, 0 block-owner, 0 ledger-held, 0 ledger-released");
}

TEST(FindingKinds, ParsedFromTheTableOnly) {
  const auto parsed = parseFindingKinds("zero,local");
  ASSERT_TRUE(std::holds_alternative<FindingKinds>(parsed));
  FindingKinds expected;
  expected[static_cast<std::size_t>(FindingKind::zero)] = true;
  expected[static_cast<std::size_t>(FindingKind::local)] = true;
  EXPECT_EQ(std::get<FindingKinds>(parsed), expected);
  EXPECT_EQ(std::get<FindingKinds>(parseFindingKinds("")), FindingKinds{});
  for (const std::string_view wrong : {"Zero", "zero,", ",zero", "zero,,local", "zero local", "everything"}) {
    const auto failed = parseFindingKinds(wrong);
    ASSERT_TRUE(std::holds_alternative<std::string>(failed)) << wrong;
    EXPECT_NE(std::get<std::string>(failed).find("is not a kind (not-address, repeated,"), std::string::npos);
  }
  const FindingKinds byDefault = defaultFailingKinds();
  for (const FindingKindName& entry : findingKindNames) {
    const bool fails = entry.kind == FindingKind::notAddress || entry.kind == FindingKind::repeated ||
                       entry.kind == FindingKind::multicast || entry.kind == FindingKind::broadcast ||
                       entry.kind == FindingKind::zero;
    EXPECT_EQ(byDefault[static_cast<std::size_t>(entry.kind)], fails) << entry.name;
  }
}

}  // namespace
}  // namespace macbatch

namespace macbatch {
namespace {

// A registry copy with a CID list: a local address in an assigned Company ID is named with its
// company and CID/24, in the check and in the kind column alike; a universal one is not.
TEST(ListCheckCid, ALocalAddressInACompanyId) {
  const std::string header = "Registry,Assignment,Organization Name,Organization Address\n";
  const std::array<Registry::FileText, 4> four = {
      {{"oui.csv", header}, {"mam.csv", header}, {"oui36.csv", header}, {"iab.csv", header}}};
  const std::string cid = header + "CID,0AE4B1,Company ID Holder Inc,Street\n";
  const Registry registry = std::get<Registry>(Registry::fromFiles(four, Registry::FileText{"cid.csv", cid}));
  const std::vector<std::string> names = {"l.txt"};
  StringSink sink;
  BufferedWriter out(sink);
  CheckReport report(out, false, "\n", names);
  ListCheck check(registry, nullptr, report);
  check.checkLine(0, 1, "0A:E4:B1:00:00:01");
  check.checkLine(0, 2, "0A:E4:B2:00:00:01");
  check.checkLine(0, 3, "08:E4:B1:00:00:01");
  out.flush();
  EXPECT_EQ(sink.text(),
            "l.txt:1: local: 0A:E4:B1:00:00:01 ELI CID/24 'Company ID Holder Inc'\n"
            "l.txt:2: local: 0A:E4:B2:00:00:01 ELI\n"
            "l.txt:3: unregistered: 08:E4:B1:00:00:01\n");
  EXPECT_EQ(kindText(0x0AE4B1000001, registryMatch(0x0AE4B1000001, registry)), "local unicast ELI CID/24");
}

}  // namespace
}  // namespace macbatch
