#include "batch/address_list.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace macbatch {
namespace {

TEST(ParseAddressList, ReadsEveryFormWithBlankLinesAndSpaces) {
  const auto parsed = parseAddressList(
      "\xEF\xBB\xBF"
      "00:11:22:33:44:55\r\n"
      "\n"
      "  aa-bb-cc-dd-ee-ff\t\r\n"
      "0011.2233.4466\n"
      "   \n"
      "001122334467");  // no line end after the last
  ASSERT_TRUE(std::holds_alternative<std::vector<MacAddress>>(parsed));
  EXPECT_EQ(std::get<std::vector<MacAddress>>(parsed),
            (std::vector<MacAddress>{0x001122334455, 0xAABBCCDDEEFF, 0x001122334466, 0x001122334467}));
}

TEST(ParseAddressList, NamesTheFirstLineThatIsNotAnAddress) {
  struct Case {
    std::string text;
    std::size_t line;
    std::string message;
  };
  const Case cases[] = {
      {"00:11:22:33:44:55\n\nhello\n", 3, "'hello' is not an address"},
      {"00:11:22:33:44:5\n", 1, "'00:11:22:33:44:5' is not an address"},
      {"00:11:22:33:44:55 00:11:22:33:44:56\n", 1, "'00:11:22:33:44:55 00:11:22:33:44:56' is not an address"},
      {"\n\n" + std::string(100, 'x'), 3, "'" + std::string(40, 'x') + "...' is not an address"},
  };
  for (const Case& c : cases) {
    const auto parsed = parseAddressList(c.text);
    ASSERT_TRUE(std::holds_alternative<AddressListError>(parsed)) << c.text;
    EXPECT_EQ(std::get<AddressListError>(parsed).line, c.line) << c.text;
    EXPECT_EQ(std::get<AddressListError>(parsed).message, c.message) << c.text;
  }
}

// A message goes to a terminal: what the input held must not act on it.
TEST(QuotedInput, ControlsEscapedAndCutBetweenCharacters) {
  struct Case {
    std::string input;
    std::string quoted;
  };
  const Case cases[] = {
      {"plain", "'plain'"},
      {"\x1B]0;PWNED\x07\x1B[2J", "'\\x1B]0;PWNED\\x07\\x1B[2J'"},
      {"tab\there\r", "'tab\\x09here\\x0D'"},
      {"\xC2\x9B"
       "31m",
       "'\\u009B31m'"},  // the one-character CSI
      {"a\xE2\x80\xAE"
       "b",
       "'a\\u202Eb'"},  // turns the text after it around
      {"bad \xFF\xC3 bytes", "'bad \\xFF\\xC3 bytes'"},
      {"back\\slash", "'back\\\\slash'"},
      {std::string(39, 'x') + "äöü", std::string("'").append(39, 'x').append("ä...'")},
      {"\x01\x02\x03x", "'\\x01\\x02\\x03x'"},
      {"华为技术有限公司", "'华为技术有限公司'"},
  };
  for (const Case& c : cases) EXPECT_EQ(quotedInput(c.input), c.quoted) << c.input;
}

}  // namespace
}  // namespace macbatch
