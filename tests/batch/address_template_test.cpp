#include "batch/address_template.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace macbatch {
namespace {

constexpr MacAddress sample = 0x001B638445E6ull;

TemplateContext contextWith(std::vector<TemplateSetting> settings = {}) {
  TemplateContext context;
  context.settings = std::move(settings);
  return context;
}

std::string rendered(std::string_view text, const TemplateContext& context, const TemplateValues& values) {
  auto compiled = AddressTemplate::compile(text, context);
  if (auto* problem = std::get_if<TemplateProblem>(&compiled)) return "problem: " + problem->describe();
  std::string out;
  std::get<AddressTemplate>(compiled).render(values, out);
  return out;
}

TEST(AddressTemplate, FillsEachField) {
  const MacAddress units[] = {0x001B638445E7ull, 0x001B638445E8ull};
  TemplateValues values;
  values.address = sample;
  values.n = 7;
  values.count = 120;
  values.organisation = "Apple, Inc.";
  values.unitAddresses = units;
  values.tag = "board \"7\"";
  TemplateContext context = contextWith({{"pppoe-user", "o'neil \"x\", <y>"}, {"interface", "ether1"}});
  context.unitAddresses = 2;
  context.hasTag = true;
  context.knownSettings = {"pppoe-user", "interface"};  // not every case names both
  struct Case {
    const char* text;
    std::string expected;
  };
  const Case cases[] = {
      {"{mac}", "00:1B:63:84:45:E6"},
      {"{mac:colon} {mac:hyphen} {mac:dot} {mac:bare}", "00:1B:63:84:45:E6 00-1B-63-84-45-E6 001B.6384.45E6 001B638445E6"},
      {"{mac1} {mac2:bare}", "00:1B:63:84:45:E7 001B638445E8"},
      {"{n} {i} {count}", "7 6 120"},
      {"{n:03}|{i:>4}|{count:x}|{n:<3}|", "007|   6|78|7  |"},
      {"{vendor}|{vendor:>13}|{vendor:.5}", "Apple, Inc.|  Apple, Inc.|Apple"},
      {"{oui}", "00:1B:63"},
      {"{octets}", "00 1b 63 84 45 e6"},
      {"{bytes}", "0x00, 0x1b, 0x63, 0x84, 0x45, 0xe6"},
      {"{tag} \"{tag:json}\"", "board \"7\" \"board \\\"7\\\"\""},
      {"{interface}/{pppoe_user}", "ether1/o'neil \"x\", <y>"},
      {"{pppoe_user:json}", "o'neil \\\"x\\\", <y>"},
      {"{pppoe_user:routeros} {vendor:routeros}", "o'neil \\\"x\\\", <y> Apple, Inc."},
      {"{pppoe_user:xml}", "o&apos;neil &quot;x&quot;, &lt;y&gt;"},
      {"{pppoe_user:csv},{interface:csv}", "\"o'neil \"\"x\"\", <y>\",ether1"},
      {"{pppoe_user:sh}", "'o'\\''neil \"x\", <y>'"},
      {"{{{mac:bare}}} }}{{", "{001B638445E6} }{"},
      {"", ""},
      {"no field\nat all\n", "no field\nat all\n"},
      {"héllo {n} 华为", "héllo 7 华为"},
  };
  for (const Case& c : cases) EXPECT_EQ(rendered(c.text, context, values), c.expected) << c.text;
}

// Padding is written without {fmt} where a spec only pads: the same text as {fmt} gives.
TEST(AddressTemplate, PadsNumbersExactlyAsFmtDoes) {
  const char* specs[] = {"05", "5", ">5", "<5", "^5", "^6", "*^7", "\xE2\x86\x92>4", "0", "03d", "x", "#x",
                         "08b", "<01", "2"};
  // Every count of digits, either side of where they are written four at a time.
  const std::uint64_t numbers[] = {0,     1,         9,         10,          42,          99,
                                   100,   9999,      10000,     123456,      99999999,    100000000,
                                   12345678901234567890ull,     18446744073709551615ull};
  for (const char* spec : specs) {
    for (const std::uint64_t n : numbers) {
      TemplateValues values;
      values.n = n;
      const std::string expected = fmt::format(fmt::runtime(std::string("{:") + spec + "}"), n);
      EXPECT_EQ(rendered(std::string("{n:") + spec + "}", {}, values), expected) << spec << " " << n;
    }
  }
  for (const std::uint64_t n : numbers) {
    TemplateValues values;
    values.n = n + 1;
    values.count = n;
    EXPECT_EQ(rendered("{i} {count}", {}, values), fmt::format("{} {}", n, n)) << n;
  }
}

TEST(AddressTemplate, AddressFieldsFollowFormatAndCase) {
  TemplateValues values;
  values.address = sample;
  struct Case {
    MacFormat format;
    bool lowerCase;
    std::string expected;
  };
  const Case cases[] = {
      {MacFormat::colon, false, "00:1B:63:84:45:E6 00-1B-63-84-45-E6 00:1B:63 00 1b 63 84 45 e6"},
      {MacFormat::hyphen, true, "00-1b-63-84-45-e6 00-1b-63-84-45-e6 00-1b-63 00 1b 63 84 45 e6"},
      {MacFormat::dot, false, "001B.6384.45E6 00-1B-63-84-45-E6 001B63 00 1b 63 84 45 e6"},
      {MacFormat::bare, true, "001b638445e6 00-1b-63-84-45-e6 001b63 00 1b 63 84 45 e6"},
  };
  for (const Case& c : cases) {
    TemplateContext context;
    context.format = c.format;
    context.lowerCase = c.lowerCase;
    EXPECT_EQ(rendered("{mac} {mac:hyphen} {oui} {octets}", context, values), c.expected);
  }
}

// Every refusal names what is wrong and points at it before any address is drawn.
TEST(AddressTemplate, RefusesBadTemplatesNamingTheFieldAndColumn) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<TemplateSetting> settings;
    std::string fragment;
    std::size_t line;
    std::size_t column;
  };
  const Case cases[] = {
      {"unknown field", "ip {macc} x", {}, "unknown field 'macc'", 1, 5},
      {"missing --set", "{mac} {interface}", {}, "unknown field 'interface'", 1, 8},
      {"hyphen in a field", "{mac} {pppoe-user}", {{"pppoe-user", "a"}}, "written with '_' for '-'", 1, 13},
      {"positional field", "a {} b", {}, "{} names none", 1, 3},
      {"numbered field", "a {0} b", {}, "not a number", 1, 3},
      {"unclosed field", "{mac} {n", {}, "not closed", 1, 7},
      {"unclosed field with a spec", "{mac} {n:03", {}, "not closed", 1, 7},
      {"width beyond reason", "{n:999999}", {}, "too wide", 1, 4},
      {"text width beyond reason", "{vendor:>99999}", {}, "too wide", 1, 9},
      // Refused when read, not after writing 2^31 fills to measure them.
      {"number width near the int limit", "{i:>2147483647}", {}, "too wide", 1, 4},
      {"text width near the int limit", "{v:>2147483647}", {{"v", "a"}}, "too wide", 1, 4},
      {"lone closing brace", "{mac} } {n}", {}, "a lone '}'", 1, 7},
      {"lone brace after escapes", "}}{{ }", {}, "a lone '}'", 1, 6},
      {"unknown address form", "{mac:dash}", {}, "colon, hyphen, dot or bare", 1, 6},
      {"string spec on a number", "{n:s}", {}, "cannot take the spec 's'", 1, 4},
      {"number as a character", "{n:>3c}", {}, "printed as digits", 1, 4},
      {"number spec on text", "{vendor:d}", {}, "cannot take the spec 'd'", 1, 9},
      {"spec on octets", "{octets:x}", {}, "octets and bytes take none", 1, 9},
      {"nested field in a spec", "{n:{count}}", {}, "cannot hold a field", 1, 4},
      {"unit address without units", "{mac1}", {}, "units of at least 2", 1, 2},
      {"tag outside the ledger", "{tag}", {}, "only ledger units", 1, 2},
      {"second line", "{mac}\n  {nn}\n", {}, "unknown field 'nn'", 2, 4},
      {"column counts characters", "华为 {x}", {}, "unknown field 'x'", 1, 5},
      {"column after CR LF", "a\r\n{x}", {}, "unknown field 'x'", 2, 2},
      {"unused --set", "{mac}", {{"interface", "ether1"}}, "--set 'interface': no field {interface}", 0, 0},
      {"--set given twice", "{a_b}", {{"a-b", "1"}, {"a_b", "2"}}, "given twice", 0, 0},
      {"--set naming a field", "{mac}", {{"mac", "1"}}, "the name of a field", 0, 0},
      {"--set naming a unit address", "{mac}", {{"mac3", "1"}}, "the name of a field", 0, 0},
      {"--set with a bad name", "{mac}", {{"1x", "1"}}, "a name is letters", 0, 0},
      {"--set with an empty name", "{mac}", {{"", "1"}}, "a name is letters", 0, 0},
      {"--set value with a line end", "{a}", {{"a", "x\ny"}}, "control character", 0, 0},
      {"--set value not UTF-8", "{a}", {{"a", "x\xFFy"}}, "not UTF-8 text", 0, 0},
      {"--set value with a lone surrogate", "{a}", {{"a", "x\xED\xA0\x80"}}, "not UTF-8 text", 0, 0},
  };
  for (const Case& c : cases) {
    auto compiled = AddressTemplate::compile(c.text, contextWith(c.settings));
    const auto* problem = std::get_if<TemplateProblem>(&compiled);
    ASSERT_NE(problem, nullptr) << c.name;
    EXPECT_NE(problem->message.find(c.fragment), std::string::npos) << c.name << ": " << problem->message;
    EXPECT_EQ(problem->line, c.line) << c.name;
    EXPECT_EQ(problem->column, c.column) << c.name;
  }
}

TEST(AddressTemplate, ShowsTheLineWithACaretUnderTheField) {
  auto compiled = AddressTemplate::compile("ok\n\tip {macc}\r\n", TemplateContext{});
  const auto& problem = std::get<TemplateProblem>(compiled);
  EXPECT_EQ(problem.describe(), "unknown field 'macc' (neither a field of the template nor a --set given)"
                                " at line 2, column 6\n  \\x09ip {macc}\n          ^");
}

TEST(AddressTemplate, SetsKnownToTheCallerNeedNoField) {
  TemplateContext context = contextWith({{"pppoe-user", "a"}});
  context.knownSettings = {"pppoe_user"};
  EXPECT_TRUE(std::holds_alternative<AddressTemplate>(AddressTemplate::compile("{mac}", context)));
}

TEST(AddressTemplate, SaysWhetherItNeedsTheOrganisation) {
  EXPECT_FALSE(std::get<AddressTemplate>(AddressTemplate::compile("{mac} {n}", {})).usesOrganisation());
  EXPECT_TRUE(std::get<AddressTemplate>(AddressTemplate::compile("{vendor:csv}", {})).usesOrganisation());
}

// After ^FH a printer reads _XX as a byte: '^' and '~' would start a command, a bare '_' a byte.
TEST(AddressTemplate, ZplEscapeHidesCommandsAndTheHexMark) {
  TemplateValues values;
  values.tag = "SN^FS~JR_7 \xC3\xA9";
  TemplateContext context;
  context.hasTag = true;
  EXPECT_EQ(rendered("^FH^FD{tag:zpl}^FS", context, values), "^FH^FDSN_5EFS_7EJR_5F7 \xC3\xA9^FS");
}

// U-Boot reads ethaddr for the first interface, never eth0addr.
TEST(AddressTemplate, NonzeroLeavesOutOnlyAZero) {
  TemplateValues values;
  std::string texts;
  for (values.n = 1; values.n <= 3; ++values.n) texts += rendered("eth{i:nonzero}addr,", {}, values);
  EXPECT_EQ(texts, "ethaddr,eth1addr,eth2addr,");
  EXPECT_EQ(rendered("{vendor:nonzero}", {}, values).substr(0, 8), "problem:");
}

}  // namespace
}  // namespace macbatch
