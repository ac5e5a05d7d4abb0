#include "core/quoted_text.h"

#include <gtest/gtest.h>

#include <string>

namespace macbatch {
namespace {

// A message goes to a terminal: what the input held must not act on it.
TEST(QuotedText, ControlsEscapedAndInputCutBetweenCharacters) {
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
      {"lone \xED\xA0\x80 surrogate", "'lone \\xED\\xA0\\x80 surrogate'"},
      {"back\\slash", "'back\\\\slash'"},
      {std::string(39, 'x') + "äöü", std::string("'").append(39, 'x').append("ä...'")},
      {"\x01\x02\x03x", "'\\x01\\x02\\x03x'"},
      {"华为技术有限公司", "'华为技术有限公司'"},
      {"\xEF\xBB\xBF"
       "00:11:22:33:44:55",
       "'\\uFEFF00:11:22:33:44:55'"},  // the byte-order mark of a second file joined on
      {"00:11:22:33:44:55\xE2\x80\x8B", "'00:11:22:33:44:55\\u200B'"},  // a zero-width space
      {"a\xE2\x80\x8F"
       "b\xD8\x9C",
       "'a\\u200Fb\\u061C'"},  // right-to-left and Arabic letter marks
  };
  for (const Case& c : cases) EXPECT_EQ(quotedInput(c.input), c.quoted) << c.input;
}

// Names and printed values are never cut, and a value printed in its place has no quotes.
TEST(QuotedText, NamesWholeAndValuesUnquoted) {
  EXPECT_EQ(quotedText(std::string(60, 'n') + "\x1B"), "'" + std::string(60, 'n') + "\\x1B'");
  EXPECT_EQ(quotedText("a\nb\x1B[31m"), "'a\\x0Ab\\x1B[31m'");
  EXPECT_EQ(escapedText("SN-1\n\x1B]0;x\x07"), "SN-1\\x0A\\x1B]0;x\\x07");
  EXPECT_EQ(escapedText("华为"), "华为");
  EXPECT_EQ(quotedText("C:\\Users\\x.txt"), "'C:\\Users\\x.txt'");  // a Windows path as typed
}

}  // namespace
}  // namespace macbatch
