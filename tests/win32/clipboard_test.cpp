#include "win32/clipboard.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "clipboard_holder.h"
#include "clipboard_reader.h"
#include "win32/wide_text.h"

namespace macbatch::win32 {
namespace {

using testing::readClipboardItem;
using testing::wideItemBytes;

TEST(ClipboardTest, PlainTextIsTheAnsiBytesWithOneZeroAndTheWideTextBesideIt) {
  ASSERT_EQ(GetACP(), 936u) << "the tests run with the GBK code page";
  struct {
    std::string text;
    std::string ansi;
  } const cases[] = {
      {"中文\r\n:set []", "\xD6\xD0\xCE\xC4\r\n:set []"},
      {"", ""},
      {"7C:55:E7:0A:F3:91\r\n", "7C:55:E7:0A:F3:91\r\n"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(copyToClipboard(c.text), CopyResult::copied);
    const auto plain = readClipboardItem(CF_TEXT);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->bytes, c.ansi + '\0');
    EXPECT_GE(plain->blockSize, c.ansi.size() + 1);
    const auto wide = readClipboardItem(CF_UNICODETEXT);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->bytes, wideItemBytes(toWide(c.text)));
  }
}

TEST(ClipboardTest, CharactersOutsideTheCodePageSurviveInTheWideItem) {
  const std::string text = "Ελληνικά 한국어";
  ASSERT_EQ(copyToClipboard(text), CopyResult::copied);
  const auto wide = readClipboardItem(CF_UNICODETEXT);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->bytes, wideItemBytes(toWide(text)));
}

TEST(ClipboardTest, LoneSurrogatesKeepTheirUnitsAndShowAsQuestionMarksInPlainText) {
  ASSERT_EQ(GetACP(), 936u) << "the tests run with the GBK code page";
  const std::wstring units = L"\xDC00中\xD800\xDBFF-\xDC00\xD800";
  ASSERT_EQ(copyToClipboard(toUtf8(units)), CopyResult::copied);
  const auto wide = readClipboardItem(CF_UNICODETEXT);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->bytes, wideItemBytes(units));
  const auto plain = readClipboardItem(CF_TEXT);
  ASSERT_TRUE(plain);
  // "??-" would be a trigraph.
  const std::string ansi = std::string("?\xD6\xD0??") + "-??";
  EXPECT_EQ(plain->bytes, ansi + '\0');
}

TEST(ClipboardTest, NothingChangesWhileAnotherHolderHasItOpen) {
  ASSERT_EQ(copyToClipboard("theirs"), CopyResult::copied);
  {
    testing::ClipboardHolder holder;
    ASSERT_TRUE(holder.gotIt());
    EXPECT_EQ(copyToClipboard("mine"), CopyResult::clipboardBusy);
  }
  const auto plain = readClipboardItem(CF_TEXT);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->bytes, std::string("theirs") + '\0');
}

}  // namespace
}  // namespace macbatch::win32
