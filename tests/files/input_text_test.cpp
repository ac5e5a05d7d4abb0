#include "files/input_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/line_reader.h"
#include "support/temp_folder.h"

namespace macbatch {
namespace {

using testing::TempFolder;

// Gives its text a few bytes at a time, as a pipe may.
class TricklingInput final : public InputStream {
 public:
  TricklingInput(std::string text, std::size_t piece) : text_(std::move(text)), piece_(piece) {}
  FileResult<std::size_t> read(std::span<char> buffer) override {
    const std::size_t size = std::min({piece_, buffer.size(), text_.size() - at_});
    std::copy_n(text_.data() + at_, size, buffer.data());
    at_ += size;
    return size;
  }

 private:
  std::string text_;
  std::size_t piece_;
  std::size_t at_ = 0;
};

std::string utf16(std::u16string_view units, bool littleEndian) {
  std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
  for (const char16_t unit : units) {
    const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
    bytes += littleEndian ? std::string{low, high} : std::string{high, low};
  }
  return bytes;
}

TEST(InputDecoder, MarksChooseTheEncodingInPiecesOfAnySize) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"plain\nlines", "plain\nlines"},
      {"\xEF\xBB\xBFmarked", "marked"},
      {"\xEF\xBB", "\xEF\xBB"},  // half a mark is text
      {"\xEF\xBB\xBF", ""},
      {"", ""},
      {"\xFF", "\xFF"},
      {utf16(u"Prüf 华为 \U0001F600\r\n", true), "Prüf 华为 \U0001F600\r\n"},
      {utf16(u"Prüf 华为 \U0001F600\r\n", false), "Prüf 华为 \U0001F600\r\n"},
      {utf16(u"odd", true) + "x", "odd\xEF\xBF\xBD"},  // half a code unit at the end
      {utf16(u"\xD800", true), "\xED\xA0\x80"},        // a lone surrogate keeps its value
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {1u, 2u, 3u, 5u, 4096u}) {
      TricklingInput input(c.bytes, piece);
      const FileResult<std::string> read = readAllText(input);
      ASSERT_TRUE(read) << read.error().reason;
      EXPECT_EQ(*read, c.text) << c.bytes << " in pieces of " << piece;
    }
  }
}

TEST(ReadInputFile, GivesTheTextOrNamesWhyNot) {
  TempFolder folder;
  EXPECT_EQ(*readInputFile(folder.write("bytes", std::string("a\r\nb\0c", 6))), std::string("a\r\nb\0c", 6));
  EXPECT_EQ(*readInputFile(folder.write("wide", utf16(u"wide", true))), "wide");
  for (const auto& unreadable : {folder.path() / "missing", folder.path()}) {
    const FileResult<std::string> read = readInputFile(unreadable);
    ASSERT_FALSE(read) << unreadable;
    EXPECT_FALSE(read.error().reason.empty());
  }
}

TEST(ReadInputFile, StopsAtItsBound) {
  TempFolder folder;
  const auto tenBytes = folder.write("ten", "0123456789");
  EXPECT_EQ(*readInputFile(tenBytes, 10), "0123456789");
  const FileResult<std::string> longer = readInputFile(tenBytes, 9);
  ASSERT_FALSE(longer);
  EXPECT_EQ(longer.error().reason, "longer than 9 bytes");
}

std::vector<std::string> linesOf(InputStream& input, LineStatus& last) {
  LineReader reader(input);
  std::vector<std::string> lines;
  std::string line;
  while ((last = *reader.next(line)) == LineStatus::line) lines.push_back(line);
  return lines;
}

TEST(LineReader, LinesAsTheyComeWithLongOnesCut) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const std::string longLine = std::string(LineReader::longestLine - 1, 'x') + "ü" + std::string(100000, 'y');
  const Case cases[] = {
      {"a\nb\r\n\nlast", {"a", "b\r", "", "last"}},
      {"ends\n", {"ends"}},
      {"", {}},
      {"\xEF\xBB\xBF"
       "marked\n",
       {"marked"}},
      {utf16(u"wide\r\nlines", true), {"wide\r", "lines"}},
      {longLine + "\nnext", {std::string(LineReader::longestLine - 1, 'x') + "...", "next"}},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {1u, 7u, 100000u}) {
      TricklingInput input(c.bytes, piece);
      LineStatus last;
      EXPECT_EQ(linesOf(input, last), c.lines) << c.bytes.substr(0, 40) << " in pieces of " << piece;
      EXPECT_EQ(last, LineStatus::end);
    }
  }
}

TEST(LineReader, AReadErrorIsNotTheEnd) {
  TextInput input("first\nsecond", "Input/output error");
  LineReader reader(input);
  std::string line;
  EXPECT_EQ(*reader.next(line), LineStatus::line);
  EXPECT_EQ(line, "first");
  for (int again = 0; again < 2; ++again) {
    const FileResult<LineStatus> failed = reader.next(line);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().reason, "Input/output error");
  }
}

}  // namespace
}  // namespace macbatch
