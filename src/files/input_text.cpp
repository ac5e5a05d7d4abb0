#include "files/input_text.h"

#include <array>

#include "core/utf16.h"

namespace macbatch {
namespace {

constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view utf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view utf16BigEndianMark = "\xFE\xFF";

}  // namespace

void InputDecoder::add(std::string_view bytes, std::string& text) {
  if (encoding_ == Encoding::undecided) {
    held_.append(bytes);
    decide(text, false);
    return;
  }
  if (encoding_ == Encoding::utf8) {
    text.append(bytes);
    return;
  }
  addUtf16(bytes, text);
}

void InputDecoder::decide(std::string& text, bool atEnd) {
  const std::string_view start = held_;
  if (!atEnd && start.size() < utf8Mark.size() && utf8Mark.starts_with(start)) return;  // may still be one
  std::string rest;
  if (start.starts_with(utf8Mark)) {
    encoding_ = Encoding::utf8;
    rest = start.substr(utf8Mark.size());
  } else if (start.starts_with(utf16LittleEndianMark) || start.starts_with(utf16BigEndianMark)) {
    encoding_ =
        start.starts_with(utf16LittleEndianMark) ? Encoding::utf16LittleEndian : Encoding::utf16BigEndian;
    rest = start.substr(2);
  } else if (!atEnd && start.size() < 2) {
    return;  // one byte that could begin a UTF-16 mark
  } else {
    encoding_ = Encoding::utf8;
    rest = start;
  }
  held_.clear();
  add(rest, text);
}

void InputDecoder::addUtf16(std::string_view bytes, std::string& text) {
  held_.append(bytes);
  const bool little = encoding_ == Encoding::utf16LittleEndian;
  std::u16string units;
  units.reserve(held_.size() / 2);
  std::size_t at = 0;
  for (; at + 1 < held_.size(); at += 2) {
    const auto first = static_cast<unsigned char>(held_[at]),
               second = static_cast<unsigned char>(held_[at + 1]);
    units.push_back(static_cast<char16_t>(little ? first | second << 8 : first << 8 | second));
  }
  // A high surrogate at the end may pair with the next piece's first unit.
  if (!units.empty() && utf16::isHighSurrogate(units.back())) {
    units.pop_back();
    at -= 2;
  }
  held_.erase(0, at);
  text.append(utf16::toUtf8(units));
}

void InputDecoder::finish(std::string& text) {
  if (encoding_ == Encoding::undecided) decide(text, true);
  if (encoding_ == Encoding::utf8 || held_.empty()) return;
  // What is left: a lone high surrogate, perhaps followed by an odd byte.
  if (held_.size() >= 2) {
    std::string last = held_.substr(0, 2);
    held_.erase(0, 2);
    const bool little = encoding_ == Encoding::utf16LittleEndian;
    const auto first = static_cast<unsigned char>(last[0]), second = static_cast<unsigned char>(last[1]);
    text.append(utf16::toUtf8(
        std::u16string(1, static_cast<char16_t>(little ? first | second << 8 : first << 8 | second))));
  }
  if (!held_.empty()) text.append("\xEF\xBF\xBD");  // half a code unit
  held_.clear();
}

FileResult<std::string> readAllText(InputStream& input, std::size_t mostBytes) {
  InputDecoder decoder;
  std::string text;
  std::array<char, 64 * 1024> block;
  for (std::size_t total = 0;;) {
    const FileResult<std::size_t> got = input.read(block);
    if (!got) return got.error();
    if (*got == 0) break;
    total += *got;
    if (total > mostBytes) return FileError{"longer than " + std::to_string(mostBytes) + " bytes"};
    decoder.add(std::string_view(block.data(), *got), text);
  }
  decoder.finish(text);
  return text;
}

FileResult<std::string> readInputFile(const std::filesystem::path& path, std::size_t mostBytes) {
  FileResult<std::unique_ptr<InputStream>> opened = openInputFile(path);
  if (!opened) return opened.error();
  return readAllText(**opened, mostBytes);
}

}  // namespace macbatch
