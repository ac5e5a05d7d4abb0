#include "cli/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "batch/address_source.h"
#include "cli/options.h"
#include "batch/batch_layout.h"
#include "core/quoted_text.h"
#include "core/text.h"
#include "core/vendor_table.h"
#include "support/registry_files.h"

namespace macbatch {
namespace {

using testing::TempFolder;

// What the program prints for text written with LF: CR LF on Windows.
std::string platformLines(const std::string& text) { return withLineEnds(text, platformLineEnd()); }

struct Outcome {
  int exitCode;
  std::string output;
  std::vector<std::string> errors;
};

Outcome runWith(const std::vector<std::string>& arguments, ByteSink* sink = nullptr, std::string input = {},
                InputStream* source = nullptr, bool interactive = false) {
  auto parsed = parseOptions(arguments);
  if (auto* early = std::get_if<EarlyExit>(&parsed)) {
    ADD_FAILURE() << early->standardError;
    return {early->exitCode, early->standardOutput, {early->standardError}};
  }
  StringSink captured;
  TextInput in(std::move(input));
  Outcome outcome{};
  outcome.exitCode =
      run(std::get<CliOptions>(parsed),
          RunStreams{sink ? *sink : captured,
                     source ? *source : in,
                     [&outcome](const std::string& message) { outcome.errors.push_back(message); },
                     interactive,
                     {},
                     {}});
  outcome.output = captured.text();
  return outcome;
}

std::vector<std::string> linesOf(const std::string& text, std::string_view lineEnd = "\r\n") {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find(lineEnd, at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + lineEnd.size();
  }
  return lines;
}

// The same seed and options give these bytes on every platform: the generator,
// the draw from a range and the permutation are all written out in plain
// integer arithmetic. --crlf keeps the line ends the same too.
TEST(RunGenerate, FixedSeedGivesTheseExactBatches) {
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
  };
  const Case cases[] = {
      {{"--seed", "42", "-n", "5", "--crlf"},
       "80:E8:6F:4E:92:8A\r\n78:A6:83:D9:64:E8\r\n94:F7:AD:B7:AD:EB\r\nA0:40:6F:70:60:A3\r\n40:A6:E8:29:A6:"
       "A9\r\n"},
      {{"--seed", "42", "-n", "3", "--local", "--crlf", "--lower", "--format", "hyphen"},
       "de-1f-b9-3c-14-e6\r\n66-67-f3-d4-df-ef\r\n6a-5f-8f-f3-05-d7\r\n"},
      {{"--seed", "42", "-n", "3", "--local", "--slap", "any", "--crlf"},
       "DE:1F:B9:3C:14:E6\r\n66:67:F3:D4:DF:EF\r\n6A:5F:8F:F3:05:D7\r\n"},
      {{"--seed", "42", "-n", "3", "--local", "--slap", "eli", "--crlf"},
       "9A:ED:D3:8C:2E:E5\r\n1A:1B:77:3E:37:73\r\nFA:44:7B:E7:FE:34\r\n"},
      {{"--seed", "42", "-n", "2", "--local", "--slap", "sai", "--crlf", "--show-vendor", "--kind"},
       "9E:ED:D3:8C:2E:E5\tlocally administered\tlocal unicast SAI\r\n1E:1B:77:3E:37:73\tlocally "
       "administered\tlocal unicast SAI\r\n"},
      {{"--seed", "7", "-n", "4", "--oui", "00:11:22", "--oui", "AC-1F-6B", "--crlf", "--format", "dot"},
       "AC1F.6B4A.3F1F\r\n0011.226C.C5C3\r\n0011.227F.7FB1\r\nAC1F.6BCD.4DA4\r\n"},
      {{"--seed", "1", "-n", "3", "--crlf", "--show-vendor"},
       "08:D4:6A:D5:39:E0\tLG Electronics (Mobile Communications)\r\nC0:25:E9:64:CA:B6\tTP-LINK TECHNOLOGIES "
       "CO.,LTD.\r\n10:3D:EA:9A:41:4E\tHFC Technology (Beijing) Ltd. Co.\r\n"},
      {{"--seed", "1", "-n", "4", "--crlf", "--allow-duplicates", "--oui", "000000"},
       "00:00:00:B3:F2:AF\r\n00:00:00:85:3B:55\r\n00:00:00:92:F8:97\r\n00:00:00:64:2E:1C\r\n"},
      {{"--seed", "9", "-n", "2", "--crlf", "--joined", "--wrap"},
       ":global macs\r\n:set macs []\r\n:set []10:9D:7A:CD:6E:C7\",\"6C:A4:D1:26:8C:83\")\r\n:local vindex "
       "0"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = runWith(c.arguments);
    EXPECT_EQ(outcome.exitCode, exitSuccess);
    EXPECT_EQ(outcome.output, c.output) << c.arguments[1];
  }
}

TEST(RunGenerate, DefaultsToTwentyDistinctAddressesOfTheWindowsTable) {
  std::set<std::string> prefixes;
  for (const VendorPrefix& member : vendorPrefixes) prefixes.emplace(member.prefix);
  const Outcome first = runWith({"--crlf"});
  const Outcome second = runWith({"--crlf"});
  EXPECT_EQ(first.exitCode, exitSuccess);
  const std::vector<std::string> lines = linesOf(first.output);
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_TRUE(first.output.ends_with("\r\n"));
  for (const std::string& line : lines) {
    EXPECT_EQ(line.size(), 17u) << line;
    EXPECT_TRUE(prefixes.contains(line.substr(0, 8))) << line;
  }
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), 20u);
  EXPECT_NE(first.output, second.output);  // the system's generator, not a fixed seed
}

TEST(RunGenerate, CountZeroPrintsNothing) {
  const std::vector<std::vector<std::string>> requests = {{"-n", "0"}, {"-n", "0", "--joined", "--wrap"}};
  for (const std::vector<std::string>& arguments : requests) {
    const Outcome outcome = runWith(arguments);
    EXPECT_EQ(outcome.exitCode, exitSuccess);
    EXPECT_EQ(outcome.output, "");
  }
}

TEST(RunGenerate, MoreThanThePoolHoldsIsRefusedBeforeAnythingIsPrinted) {
  TempFolder folder;
  // Five excluded addresses in the pool, one outside it, one twice.
  const std::string used = folder.text("used.txt");
  folder.write("used.txt",
               "00:11:22:00:00:01\n00:11:22:00:00:02\n00:11:22:00:00:03\n00:11:22:00:00:04\n"
               "00:11:22:00:00:05\n00:11:22:00:00:05\n00:11:23:00:00:00\n");
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case cases[] = {
      {{"--oui", "00:11:22", "-n", "16777217"},
       "cannot make 16777217 distinct addresses: the pool holds only 16777216 distinct addresses"},
      {{"--oui", "00:11:22", "-n", "16777212", "--exclude", used},
       "cannot make 16777212 distinct addresses: the pool holds only 16777211 distinct addresses (16777216 "
       "less "
       "5 excluded)"},
      {{"--oui", "00:11:22", "--oui", "001122", "-n", "16777217"},  // a repeated prefix adds nothing
       "cannot make 16777217 distinct addresses: the pool holds only 16777216 distinct addresses"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = runWith(c.arguments);
    EXPECT_EQ(outcome.exitCode, exitFailure);
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.errors, std::vector<std::string>{c.message});
  }
}

TEST(RunGenerate, ExcludedAddressesAreNeverPrinted) {
  TempFolder folder;
  const std::vector<std::string> seeded = {"--seed", "3", "-n", "6", "--crlf", "--oui", "00:11:22"};
  const std::vector<std::string> before = linesOf(runWith(seeded).output);
  ASSERT_EQ(before.size(), 6u);
  // The addresses that seed gives, in other forms and lower case, between blank lines.
  std::string used = "\n" + before[1] + "\r\n\n";
  std::transform(before[4].begin(), before[4].end(), std::back_inserter(used), [](char c) {
    return c == ':' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  folder.write("used.txt", used + "\n");
  std::vector<std::string> excluding = seeded;
  excluding.insert(excluding.end(), {"--exclude", folder.text("used.txt")});
  const Outcome after = runWith(excluding);
  EXPECT_EQ(after.exitCode, exitSuccess);
  const std::vector<std::string> lines = linesOf(after.output);
  EXPECT_EQ(lines.size(), 6u);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), before[1]), 0);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), before[4]), 0);
}

TEST(RunGenerate, ProblemsWithTheExcludeFileNameTheFileAndLine) {
  TempFolder folder;
  folder.write("bad.txt", "00:11:22:33:44:55\n\nnot an address\n");
  const std::string bad = folder.text("bad.txt");
  const std::string missing = folder.text("missing.txt");
  struct Case {
    std::string file;
    std::string message;
  };
  const Case cases[] = {
      {bad, escapedText(bad) + ":3: 'not an address' is not an address"},
      {missing, "--exclude: cannot read " + quotedText(missing) + ": "},
  };
  for (const Case& c : cases) {
    const Outcome outcome = runWith({"--exclude", c.file});
    EXPECT_EQ(outcome.exitCode, exitFailure);
    EXPECT_EQ(outcome.output, "");
    ASSERT_EQ(outcome.errors.size(), 1u);
    EXPECT_TRUE(outcome.errors[0].starts_with(c.message)) << outcome.errors[0];
  }
}

TEST(RunGenerate, PrefixAndSuffixFromTextsAndFiles) {
  TempFolder folder;
  folder.write("head.txt", "\xEF\xBB\xBFline one\nline two\n");  // final line end dropped
  folder.write("tail.txt", "\r\nEND\r\n");
  const std::vector<std::string> seeded = {"--seed", "5", "-n", "2", "--crlf", "--joined", ", "};
  const std::vector<std::string> lines = linesOf(runWith({"--seed", "5", "-n", "2", "--crlf"}).output);
  ASSERT_EQ(lines.size(), 2u);
  // Joined from views: GCC 12 at -O3 misreads "literal" + std::string as an overlapping copy.
  const std::string batch = joinText({lines[0], ", ", lines[1], ", "});
  struct Case {
    std::vector<std::string> more;
    std::string output;
  };
  const Case cases[] = {
      {{"--prefix", joinText({"@", folder.text("head.txt")}), "--suffix",
        joinText({"@", folder.text("tail.txt")})},
       joinText({"line one\r\nline two", batch, "\r\nEND"})},
      {{"--prefix", "<", "--suffix", ">"}, joinText({"<", batch, ">"})},
      {{"--prefix", "@@"}, joinText({"@", batch, "\")\r\n:local vindex 0"})},
      {{"--suffix", ""}, joinText({":global macs\r\n:set macs []\r\n:set []", batch})},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = seeded;
    arguments.insert(arguments.end(), c.more.begin(), c.more.end());
    const Outcome outcome = runWith(arguments);
    EXPECT_EQ(outcome.exitCode, exitSuccess);
    EXPECT_EQ(outcome.output, c.output);
  }
  const std::string missing = folder.text("missing.txt");
  const Outcome outcome = runWith({"--prefix", joinText({"@", missing})});
  EXPECT_EQ(outcome.exitCode, exitFailure);
  EXPECT_EQ(outcome.output, "");
  ASSERT_EQ(outcome.errors.size(), 1u);
  EXPECT_TRUE(outcome.errors[0].starts_with("--prefix: cannot read " + quotedText(missing) + ": "))
      << outcome.errors[0];
}

TEST(RunGenerate, VendorDrawsFromEveryMatchingBlock) {
  TempFolder folder;
  testing::writeRegistryFiles(folder);
  const Outcome outcome =
      runWith({"--registry", folder.text(""), "--vendor", "CISCO", "-n", "200", "--crlf", "--show-vendor"});
  EXPECT_EQ(outcome.exitCode, exitSuccess);
  std::set<std::string> prefixes;
  for (const std::string& line : linesOf(outcome.output)) {
    prefixes.insert(line.substr(0, 8));
    const std::string vendor = line.substr(18);
    EXPECT_TRUE(vendor == "Cisco Systems, Inc" || vendor == "CISCO-LIKE \"Quoted\" Ltd") << line;
  }
  EXPECT_EQ(prefixes, (std::set<std::string>{"00:00:0C", "00:E0:FC"}));

  const Outcome none = runWith({"--registry", folder.text(""), "--vendor", "Nobody"});
  EXPECT_EQ(none.exitCode, exitFailure);
  EXPECT_EQ(none.output, "");
  EXPECT_EQ(none.errors,
            std::vector<std::string>{"--vendor: no assignment's organisation contains 'Nobody'"});
}

// "Block" names an MA-M block (2^20 addresses) holding an MA-S one, and an IAB (2^12): each address
// of the union is as likely as any other, so the IAB gets about one draw in 257, not one in two or three.
TEST(RunGenerate, VendorDrawsEachAddressOfTheBlocksUnionEquallyOften) {
  TempFolder folder;
  testing::writeRegistryFiles(folder);
  const Outcome outcome = runWith({"--registry", folder.text(""), "--vendor", "block", "-n", "3000", "--seed",
                                   "7", "--crlf", "--show-vendor"});
  EXPECT_EQ(outcome.exitCode, exitSuccess);
  std::map<std::string, int> byVendor;
  for (const std::string& line : linesOf(outcome.output)) {
    const std::string address = line.substr(0, 17);
    const std::string vendor = line.substr(18);
    ++byVendor[vendor];
    if (vendor == "Individual Block Lab") {
      EXPECT_TRUE(address.starts_with("00:50:C2:12:3")) << line;
    } else if (vendor == "Small Block Company") {
      EXPECT_TRUE(address.starts_with("70:B3:D5:A1:2")) << line;
    } else {
      EXPECT_EQ(vendor, "Medium Block Company");
      EXPECT_TRUE(address.starts_with("70:B3:D5:A")) << line;
    }
  }
  EXPECT_GT(byVendor["Medium Block Company"], 2900);
  EXPECT_LT(byVendor["Individual Block Lab"], 40);
  EXPECT_LT(byVendor["Small Block Company"], 40);
}

// The window's table less its members with the group bit, MA-L blocks with
// it left out of --vendor, and --oui's only with --multicast; never broadcast.
TEST(RunGenerate, NoMulticastAddressUnlessAskedAndNeverBroadcast) {
  std::set<std::string> unicastMembers;
  for (const VendorPrefix& member : vendorPrefixes) {
    if (!isMulticastPrefix(*parseOui(member.prefix))) unicastMembers.emplace(member.prefix);
  }
  EXPECT_EQ(AddressSource::windowTable().pool().size(), unicastMembers.size() << 24);
  const Outcome table = runWith({"--seed", "23", "-n", "20000", "--crlf"});
  EXPECT_EQ(table.exitCode, exitSuccess);
  for (const std::string& line : linesOf(table.output)) {
    ASSERT_TRUE(unicastMembers.contains(line.substr(0, 8))) << line;
  }

  TempFolder folder;
  testing::writeRegistryFiles(folder);
  folder.write("oui.csv", std::string(testing::csvHeader) +
                              "MA-L,00000C,\"Cisco Systems, Inc\",2 Main Street\r\n"
                              "MA-L,01000C,Cisco Group Block,2 Main Street\r\n"
                              "MA-L,09006A,Only Group Ltd,8 Main Street\r\n");
  const Outcome vendor = runWith({"--registry", folder.text(""), "--vendor", "cisco", "-n", "50", "--crlf"});
  EXPECT_EQ(vendor.exitCode, exitSuccess);
  for (const std::string& line : linesOf(vendor.output)) EXPECT_EQ(line.substr(0, 8), "00:00:0C");
  const Outcome onlyGroup = runWith({"--registry", folder.text(""), "--vendor", "only group"});
  EXPECT_EQ(onlyGroup.exitCode, exitFailure);
  EXPECT_EQ(onlyGroup.output, "");
  EXPECT_EQ(onlyGroup.errors, std::vector<std::string>{"--vendor: every block whose organisation contains "
                                                       "'only group' has the group (multicast) bit set"});

  const Outcome asked = runWith({"--oui", "01:00:5E", "--multicast", "-n", "3", "--crlf"});
  EXPECT_EQ(asked.exitCode, exitSuccess);
  for (const std::string& line : linesOf(asked.output)) EXPECT_EQ(line.substr(0, 8), "01:00:5E");
  // The broadcast address is not in the pool of FF:FF:FF, and not counted as the user's exclusion.
  const Outcome all = runWith({"--oui", "FF:FF:FF", "--multicast", "-n", "16777216"});
  EXPECT_EQ(all.exitCode, exitFailure);
  EXPECT_EQ(all.output, "");
  EXPECT_EQ(all.errors, std::vector<std::string>{"cannot make 16777216 distinct addresses: the pool holds only "
                                                 "16777215 distinct addresses"});
}

TEST(RunGenerate, JsonNamesTheOrganisationOrNull) {
  TempFolder folder;
  testing::writeRegistryFiles(folder);
  const Outcome outcome = runWith(
      {"--registry", folder.text(""), "--oui", "70:B3:D5", "--oui", "00:00:01", "-n", "300", "--json"});
  EXPECT_EQ(outcome.exitCode, exitSuccess);
  EXPECT_TRUE(outcome.output.starts_with("["));
  EXPECT_NE(outcome.output.find("\"vendor\": \"IEEE Registration Authority\""), std::string::npos);
  EXPECT_NE(outcome.output.find("\"vendor\": null"), std::string::npos);  // 00:00:01 is not assigned here
}

// Every address of a 36-bit block excluded: nothing is left to draw, and
// allowing duplicates must not reach past the pool for one.
TEST(RunGenerate, AnExhaustedPoolPrintsNothingWithOrWithoutDuplicates) {
  TempFolder folder;
  testing::writeRegistryFiles(folder);
  std::string all;
  for (int tail = 0; tail < 4096; ++tail) {
    char line[32];
    std::snprintf(line, sizeof line, "70:B3:D5:A1:2%01X:%02X\n", tail >> 8, tail & 0xFF);
    all += line;
  }
  folder.write("all.txt", all);
  for (const bool duplicates : {false, true}) {
    std::vector<std::string> arguments{
        "--registry", folder.text(""),       "--vendor", "small block", "-n", "3",
        "--exclude",  folder.text("all.txt")};
    if (duplicates) arguments.push_back("--allow-duplicates");
    const Outcome outcome = runWith(arguments);
    EXPECT_EQ(outcome.exitCode, exitFailure) << duplicates;
    EXPECT_EQ(outcome.output, "") << duplicates;
    EXPECT_EQ(outcome.errors.size(), 1u) << duplicates;
  }
}

TEST(RunRegistry, ABadFileIsNamedWithItsLine) {
  TempFolder folder;
  testing::writeRegistryFiles(folder);
  folder.write("mam.csv", std::string(testing::csvHeader) + "MA-M,70B3D5A,Fine,\r\nMA-M,XYZ,Broken,\r\n");
  const Outcome outcome = runWith({"--registry", folder.text(""), "--lookup", "00:00:0C:00:00:01"});
  EXPECT_EQ(outcome.exitCode, exitFailure);
  EXPECT_EQ(outcome.output, "");
  ASSERT_EQ(outcome.errors.size(), 1u);
  EXPECT_NE(outcome.errors[0].find("mam.csv:3: "), std::string::npos) << outcome.errors[0];

  testing::writeRegistryFiles(folder);
  std::filesystem::remove(folder.path() / "iab.csv");
  const Outcome missing = runWith({"--registry", folder.text(""), "--list-vendors"});
  EXPECT_EQ(missing.exitCode, exitFailure);
  ASSERT_EQ(missing.errors.size(), 1u);
  EXPECT_NE(missing.errors[0].find("iab.csv"), std::string::npos) << missing.errors[0];
}

TEST(RunLookup, PrintsTheGoodOnesAndFailsForTheOthers) {
  TempFolder folder;
  testing::writeRegistryFiles(folder);
  const Outcome outcome =
      runWith({"--registry", folder.text(""), "--crlf", "--lookup", "00:00:0C:00:00:01", "bogus"});
  EXPECT_EQ(outcome.exitCode, exitFailure);
  EXPECT_EQ(outcome.output, "00:00:0C:00:00:01\tCisco Systems, Inc\r\n");
  EXPECT_EQ(outcome.errors, std::vector<std::string>{"--lookup: 'bogus' is not an address"});

  const Outcome fromInput =
      runWith({"--registry", folder.text(""), "--crlf", "--lookup"}, nullptr, "00-00-0c-00-00-02\n\n");
  EXPECT_EQ(fromInput.exitCode, exitSuccess);
  EXPECT_EQ(fromInput.output, "00:00:0C:00:00:02\tCisco Systems, Inc\r\n");

  // An empty address (an unset shell variable) is refused, not taken for "read standard input".
  for (const auto& arguments : {std::vector<std::string>{"--lookup="}, std::vector<std::string>{"--lookup", ""}}) {
    const Outcome empty = runWith(arguments, nullptr, "02:00:00:00:00:01\n");
    EXPECT_EQ(empty.exitCode, exitFailure);
    EXPECT_EQ(empty.output, "");
    EXPECT_EQ(empty.errors, std::vector<std::string>{"--lookup: '' is not an address"});
  }
}

// Records how much output had arrived each time more input is read.
class WatchedInput final : public InputStream {
 public:
  WatchedInput(std::vector<std::string> pieces, const std::string& output)
      : pieces_(std::move(pieces)), output_(output) {}
  FileResult<std::size_t> read(std::span<char> buffer) override {
    outputAtRead.push_back(output_.size());
    if (next_ == pieces_.size()) return std::size_t{0};
    const std::string& piece = pieces_[next_++];
    std::copy(piece.begin(), piece.end(), buffer.begin());
    return piece.size();
  }
  std::vector<std::size_t> outputAtRead;

 private:
  std::vector<std::string> pieces_;
  std::size_t next_ = 0;
  const std::string& output_;
};

// At a terminal and through a pipe alike: a program that writes a line and waits for its answer
// must get it before the next read, which may wait for that program.
TEST(RunLookup, EachAnswerComesBeforeTheNextLineIsRead) {
  for (const bool terminal : {true, false}) {
    StringSink sink;
    WatchedInput input({"02:00:00:00:00:01\n", "bogus\n", "02:00:00:00:00:02\n"}, sink.text());
    const Outcome outcome = runWith({"--lookup", "--crlf"}, &sink, {}, &input, terminal);
    EXPECT_EQ(outcome.exitCode, exitFailure);
    const std::size_t answer = std::string("02:00:00:00:00:01\tlocally administered\r\n").size();
    EXPECT_EQ(input.outputAtRead, (std::vector<std::size_t>{0, answer, answer, 2 * answer})) << terminal;
    EXPECT_EQ(outcome.errors, std::vector<std::string>{"standard input, line 2: 'bogus' is not an address"});
  }
}

TEST(RunLookup, InputInAnyEncodingAndReadErrorsNamed) {
  struct Case {
    std::string input;
    std::optional<std::string> failure;
    int exitCode;
    std::string output;
    std::vector<std::string> errors;
  };
  const std::string answer = "02:00:00:00:00:01\tlocally administered\r\n";
  const Case cases[] = {
      {"\xEF\xBB\xBF"
       "02:00:00:00:00:01\n",
       std::nullopt,
       exitSuccess,
       answer,
       {}},
      {std::string("\xFF\xFE"
                   "0\0"
                   "2\0-\0"
                   "0\0"
                   "0\0-\0"
                   "0\0"
                   "0\0-\0"
                   "0\0"
                   "0\0-\0"
                   "0\0"
                   "0\0-\0"
                   "0\0"
                   "1\0\r\0\n\0",
                   40),
       std::nullopt,
       exitSuccess,
       answer,
       {}},
      {std::string("\xFE\xFF\0"
                   "0\0"
                   "2\0"
                   "0\0"
                   "0\0"
                   "0\0"
                   "0\0"
                   "0\0"
                   "0\0"
                   "0\0"
                   "0\0"
                   "0\0"
                   "1",
                   26),
       std::nullopt,
       exitSuccess,
       answer,
       {}},
      {"02:00:00:00:00:01\n",
       "Is a directory",
       exitFailure,
       answer,
       {"cannot read standard input: Is a directory"}},
      {"\x1B]0;title\x07\n",
       std::nullopt,
       exitFailure,
       "",
       {"standard input, line 1: '\\x1B]0;title\\x07' is not an address"}},
  };
  for (const Case& c : cases) {
    TextInput input(c.input, c.failure);
    const Outcome outcome = runWith({"--lookup", "--crlf"}, nullptr, {}, &input);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << c.input;
    EXPECT_EQ(outcome.output, c.output) << c.input;
    EXPECT_EQ(outcome.errors, c.errors) << c.input;
  }
}

TEST(RunLookup, UsesTheBuiltInRegistries) {
  const Outcome outcome = runWith({"--lookup", "00:00:0C:00:00:01", "--crlf"});
  EXPECT_EQ(outcome.exitCode, exitSuccess);
  EXPECT_TRUE(outcome.output.starts_with("00:00:0C:00:00:01\tCisco")) << outcome.output;
}

// As PowerShell 5.1's > and Notepad write them: UTF-16 with a byte-order mark.
std::string utf16LittleEndian(std::string_view ascii) {
  std::string bytes = "\xFF\xFE";
  for (const char c : ascii) {
    bytes.push_back(c);
    bytes.push_back('\0');
  }
  return bytes;
}

TEST(RunInputFiles, UnicodeFilesWithAMarkAreReadAsText) {
  TempFolder folder;
  folder.write("used.txt", utf16LittleEndian("00:11:22:33:44:55\r\n"));
  folder.write("bad.txt", utf16LittleEndian("00:11:22:33:44:55\r\nnope\r\n"));
  std::string head = "\xFE\xFF";
  for (const char c : std::string("head:")) {
    head.push_back('\0');
    head.push_back(c);
  }
  folder.write("head.txt", head);
  const Outcome outcome =
      runWith({"--oui", "00:11:22", "--exclude", folder.text("used.txt"), "-n", "2", "--prefix",
               joinText({"@", folder.text("head.txt")}), "--suffix", ":tail", "--joined", " "});
  EXPECT_EQ(outcome.exitCode, exitSuccess);
  EXPECT_TRUE(outcome.output.starts_with("head:00:11:22:")) << outcome.output;
  EXPECT_TRUE(outcome.output.ends_with(":tail")) << outcome.output;

  const Outcome bad = runWith({"--oui", "00:11:22", "--exclude", folder.text("bad.txt")});
  EXPECT_EQ(bad.exitCode, exitFailure);
  EXPECT_EQ(bad.errors, std::vector<std::string>{escapedText(folder.text("bad.txt")) + ":2: 'nope' is not an address"});
}

// A template read from a file as every @FILE is (a mark, UTF-16, CR LF), its
// lines ended as the batch's; --prefix and --suffix whole lines around it.
TEST(RunTemplate, ReadsTemplateFilesAsTextAndEndsEachLineAsTheBatch) {
  TempFolder folder;
  folder.write("utf8.txt", "\xEF\xBB\xBF{n:02}\r\n  {mac:bare}\r\n");
  folder.write("utf16.txt", utf16LittleEndian("{n:02}\r\n  {mac:bare}\r\n"));
  const std::string batch = "01\r\n  08D46AD539E0\r\n02\r\n  C025E964CAB6\r\n";
  for (const char* name : {"utf8.txt", "utf16.txt"}) {
    const Outcome outcome = runWith({"--seed", "1", "-n", "2", "--crlf", "--template",
                                     joinText({"@", folder.text(name)}), "--prefix", "[", "--suffix", "]"});
    EXPECT_EQ(outcome.exitCode, exitSuccess) << name;
    EXPECT_EQ(outcome.output, joinText({"[\r\n", batch, "]\r\n"})) << name;
  }
  // A preset's own prefix and suffix give way to the ones given.
  const Outcome preset = runWith({"--seed", "1", "-n", "1", "--preset", "kea-reservations", "--prefix", "", "--suffix",
                                  "# end"});
  EXPECT_EQ(preset.output, platformLines("  { \"hw-address\": \"08:D4:6A:D5:39:E0\", \"hostname\": \"host1\" }\n# end\n"));
}

// A problem of the template is a usage error, found before anything is printed.
TEST(RunTemplate, ProblemsAreUsageErrorsBeforeAnyOutput) {
  TempFolder folder;
  folder.write("bad.txt", "ok {n}\r\n{nn}\r\n");
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case cases[] = {
      {{"--template", joinText({"@", folder.text("bad.txt")})},
       "--template: unknown field 'nn' (neither a field of the template nor a --set given) at line 2, column 2\n"
       "  {nn}\n   ^"},
      {{"--template", "{mac} {if}", "--set", "iface=eth0"}, "--template: unknown field 'if'"},
      {{"--template", "{mac}", "--set", "iface=eth0"}, "--set 'iface': no field {iface} in the template uses it"},
      {{"--preset", "device-tree"}, "--preset device-tree needs --set node=VALUE"},
      {{"--preset", "libvirt", "--set", "network=a\tb"}, "--set 'network': the value 'a\\x09b' holds a control character"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = runWith(c.arguments);
    EXPECT_EQ(outcome.exitCode, exitUsage) << c.message;
    EXPECT_EQ(outcome.output, "") << c.message;
    ASSERT_EQ(outcome.errors.size(), 1u) << c.message;
    EXPECT_TRUE(outcome.errors[0].starts_with(c.message)) << outcome.errors[0];
  }
}

TEST(RunBinary, SixBytesAnAddressAndNeverOnATerminal) {
  const Outcome bytes = runWith({"--seed", "1", "-n", "2", "--format", "binary"});
  EXPECT_EQ(bytes.exitCode, exitSuccess);
  EXPECT_EQ(bytes.output, std::string("\x08\xD4\x6A\xD5\x39\xE0\xC0\x25\xE9\x64\xCA\xB6", 12));
  const Outcome terminal = runWith({"-n", "2", "--format", "binary"}, nullptr, {}, nullptr, true);
  EXPECT_EQ(terminal.exitCode, exitUsage);
  EXPECT_EQ(terminal.output, "");
}

TEST(RunListVendors, PrintsPrefixAndNameOrFailsWhenNothingMatches) {
  TempFolder folder;
  testing::writeRegistryFiles(folder);
  const Outcome outcome = runWith({"--registry", folder.text(""), "--crlf", "--list-vendors", "3com"});
  EXPECT_EQ(outcome.exitCode, exitSuccess);
  EXPECT_EQ(outcome.output, "02:60:8C/24\t3Com Corporation\r\n");
  const Outcome none = runWith({"--registry", folder.text(""), "--list-vendors", "Nobody"});
  EXPECT_EQ(none.exitCode, exitFailure);
  EXPECT_EQ(none.output, "");
}

TEST(RunOutputFile, WrittenWholeAndNothingElseInTheFolder) {
  const std::string expected = runWith({"--seed", "42", "-n", "5", "--crlf"}).output;
  for (const std::string name : {"batch.txt", "批次 für heute.txt"}) {
    TempFolder folder;
    folder.write(name, "an older batch");
    const Outcome outcome = runWith({"--seed", "42", "-n", "5", "--crlf", "-o", folder.text(name)});
    EXPECT_EQ(outcome.exitCode, exitSuccess);
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(
        TempFolder::read(folder.path() / std::filesystem::path(std::u8string(name.begin(), name.end()))),
        expected);
    EXPECT_EQ(folder.names().size(), 1u);
  }
}

TEST(RunOutputFile, AFolderThatCannotBeWrittenIsNamedAndLeavesNothing) {
  TempFolder folder;
  folder.write("plain-file", "x");
  for (const std::string& target :
       {folder.text("missing-folder/batch.txt"), folder.text("plain-file/batch.txt")}) {
    const Outcome outcome = runWith({"-n", "5", "-o", target});
    EXPECT_EQ(outcome.exitCode, exitFailure);
    ASSERT_EQ(outcome.errors.size(), 1u);
    EXPECT_TRUE(outcome.errors[0].starts_with("cannot write " + quotedText(target) + ": ")) << outcome.errors[0];
  }
  EXPECT_EQ(folder.names(), std::vector<std::string>{"plain-file"});
}

TEST(RunOutputFile, ARequestThatCannotBeMetLeavesTheOldFile) {
  TempFolder folder;
  folder.write("batch.txt", "an older batch");
  const Outcome tooMany = runWith({"--oui", "00:11:22", "-n", "16777217", "-o", folder.text("batch.txt")});
  EXPECT_EQ(tooMany.exitCode, exitFailure);
  const Outcome badLookup =
      runWith({"--lookup", "00:11:22:33:44:55", "junk", "-o", folder.text("batch.txt")});
  EXPECT_EQ(badLookup.exitCode, exitFailure);
  EXPECT_EQ(TempFolder::read(folder.path() / "batch.txt"), "an older batch");
  EXPECT_EQ(folder.names(), std::vector<std::string>{"batch.txt"});
}

// A reader that goes away after the first block, or a device that is full.
class EndingSink final : public ByteSink {
 public:
  explicit EndingSink(WriteStatus ending, int goodWrites = 1) : ending_(ending), goodWrites_(goodWrites) {}
  WriteStatus write(std::string_view bytes) override {
    if (writes_++ >= goodWrites_) return ending_;
    received += bytes;
    return WriteStatus::ok;
  }
  std::string failure() const override { return "No space left on device"; }
  std::string received;

 private:
  WriteStatus ending_;
  int goodWrites_;
  int writes_ = 0;
};

TEST(RunOutput, AClosedPipeEndsQuietlyAndAFailedWriteIsAnError) {
  EndingSink closed(WriteStatus::closed);
  const Outcome quiet = runWith({"-n", "100000000"}, &closed);  // far more than is ever made
  EXPECT_EQ(quiet.exitCode, exitSuccess);
  EXPECT_TRUE(quiet.errors.empty());
  EXPECT_GE(closed.received.size(), 64u * 1024);

  EndingSink full(WriteStatus::failed);
  const Outcome failed = runWith({"-n", "100000"}, &full);
  EXPECT_EQ(failed.exitCode, exitFailure);
  EXPECT_EQ(failed.errors, std::vector<std::string>{"write error: No space left on device"});
}

TEST(RunRegistryInfo, AFailedWriteIsAnErrorAndOutputMayGoToAFile) {
  TempFolder folder;
  testing::writeRegistryFiles(folder);
  EndingSink full(WriteStatus::failed, 0);
  const Outcome failed = runWith({"--registry", folder.text(""), "registry", "info"}, &full);
  EXPECT_EQ(failed.exitCode, exitFailure);
  EXPECT_EQ(failed.errors, std::vector<std::string>{"write error: No space left on device"});

  const Outcome toFile = runWith({"--registry", folder.text(""), "-o", folder.text("info.txt"), "registry", "info"});
  EXPECT_EQ(toFile.exitCode, exitSuccess);
  EXPECT_EQ(toFile.output, "");
  const std::string lineEnd(platformLineEnd());
  EXPECT_TRUE(TempFolder::read(folder.path() / "info.txt").starts_with("copy: given by --registry" + lineEnd));
}

}  // namespace
}  // namespace macbatch

namespace macbatch {
namespace {

// The check through the program: files and standard input, what fails it, the summary apart.
TEST(RunCheck, FilesStandardInputAndTheExitStatus) {
  TempFolder folder;
  testing::writeRegistryFiles(folder);
  folder.write("a.txt", "00:00:0C:00:00:01\r\n02:00:00:00:00:01\r\n");
  folder.write("b.txt", "\xEF\xBB\xBF" "00-00-0C-00-00-01\n");
  const std::string registry = folder.text("");
  std::vector<std::string> summaries;
  auto checked = [&](std::vector<std::string> arguments, std::string input = {}) {
    arguments.insert(arguments.begin(), {"--registry", registry, "check"});
    auto parsed = parseOptions(arguments);
    StringSink out;
    TextInput in(std::move(input));
    Outcome outcome{};
    outcome.exitCode = run(std::get<CliOptions>(parsed),
                           RunStreams{out, in, [&](const std::string& m) { outcome.errors.push_back(m); }, false, {},
                                      [&](const std::string& line) { summaries.push_back(line); }});
    outcome.output = out.text();
    return outcome;
  };
  const std::string a = folder.text("a.txt"), b = folder.text("b.txt");
  Outcome outcome = checked({a, b});
  EXPECT_EQ(outcome.exitCode, exitFailure);
  EXPECT_EQ(outcome.output, platformLines(a + ":2: local: 02:00:00:00:00:01 AAI\n" + b +
                                          ":1: repeated: 00:00:0C:00:00:01 first at " + a + ":1\n"));
  ASSERT_EQ(summaries.size(), 1u);
  EXPECT_TRUE(summaries[0].starts_with("3 lines, 3 addresses (2 distinct): 0 not-address, 1 repeated,"))
      << summaries[0];
  // Local addresses fail only when asked; a repeat not at all when not asked.
  EXPECT_EQ(checked({a}).exitCode, exitSuccess);
  EXPECT_EQ(checked({"--fail-on", "local", a}).exitCode, exitFailure);
  EXPECT_EQ(checked({"--fail-on", "zero", a, b}).exitCode, exitSuccess);
  EXPECT_EQ(checked({"--fail-on=", a, b}).exitCode, exitSuccess);
  // Standard input when no file is given, and for "-" among them.
  outcome = checked({}, "00:00:0C:00:00:01\nnope\n");
  EXPECT_EQ(outcome.output, platformLines("(standard input):2: not-address: 'nope'\n"));
  EXPECT_EQ(outcome.exitCode, exitFailure);
  outcome = checked({a, "-"}, "00:00:0C:00:00:01\n");
  EXPECT_EQ(outcome.output, platformLines(a + ":2: local: 02:00:00:00:00:01 AAI\n(standard input):1: repeated: "
                                          "00:00:0C:00:00:01 first at " + a + ":1\n"));
  // A file that cannot be read is named, the others still checked, and the check fails.
  outcome = checked({"--fail-on=", folder.text("missing.txt"), a});
  EXPECT_EQ(outcome.exitCode, exitFailure);
  ASSERT_EQ(outcome.errors.size(), 1u);
  EXPECT_TRUE(outcome.errors[0].starts_with("cannot read '" + folder.text("missing.txt") + "': "));
  EXPECT_NE(outcome.output.find("local: 02:00:00:00:00:01"), std::string::npos);
  // JSON keeps the summary in the document.
  summaries.clear();
  outcome = checked({"--json", b});
  EXPECT_TRUE(outcome.output.starts_with("{\"findings\": [], \"summary\": {\"lines\": 1,")) << outcome.output;
  EXPECT_TRUE(summaries.empty());
}

// A ledger on SQLite: an address it holds, one it released, one it never had.
TEST(RunCheck, AddressesTheLedgerHoldsOrReleased) {
  TempFolder folder;
  testing::writeRegistryFiles(folder);
  const std::string ledger = folder.text("units.db");
  ASSERT_EQ(runWith({"ledger", "init", ledger, "--block", "00:00:0C:00:00:00/44"}).exitCode, exitSuccess);
  ASSERT_EQ(runWith({"ledger", "allocate", ledger, "-n", "2"}).exitCode, exitSuccess);
  ASSERT_EQ(runWith({"ledger", "release", ledger, "00:00:0C:00:00:01"}).exitCode, exitSuccess);
  const Outcome outcome = runWith({"--registry", folder.text(""), "check", "--ledger", ledger},
                                  nullptr, "00:00:0C:00:00:00\n00:00:0C:00:00:01\n00:00:0C:00:00:02\n");
  EXPECT_EQ(outcome.output, platformLines("(standard input):1: ledger-held: 00:00:0C:00:00:00\n"
                                          "(standard input):2: ledger-released: 00:00:0C:00:00:01\n"));
  EXPECT_EQ(outcome.exitCode, exitSuccess);
  EXPECT_EQ(runWith({"--registry", folder.text(""), "check", "--ledger", ledger, "--fail-on", "ledger-held"},
                    nullptr, "00:00:0C:00:00:00\n")
                .exitCode,
            exitFailure);
  const Outcome missing = runWith({"check", "--ledger", folder.text("none.db")}, nullptr, "00:00:0C:00:00:00\n");
  EXPECT_EQ(missing.exitCode, exitFailure);
  ASSERT_EQ(missing.errors.size(), 1u);
  EXPECT_TRUE(missing.errors[0].starts_with("--ledger: ")) << missing.errors[0];
  EXPECT_EQ(missing.output, "");
}

}  // namespace
}  // namespace macbatch
