#include "core/case_fold.h"

#include "core/utf8.h"

namespace macbatch {
namespace {

// Blocks where capitals and small letters alternate, the capital first (at an
// even code point, or an odd one where `oddCapitals`).
struct AlternatingRange {
  char32_t first, last;
  bool oddCapitals;
};
constexpr AlternatingRange alternating[] = {
    {0x0100, 0x012F, false}, {0x0132, 0x0137, false}, {0x0139, 0x0148, true},  {0x014A, 0x0177, false},
    {0x0179, 0x017E, true},  {0x0460, 0x0481, false}, {0x048A, 0x04BF, false}, {0x04C1, 0x04CE, true},
    {0x04D0, 0x052F, false}, {0x1E00, 0x1E95, false}, {0x1EA0, 0x1EFF, false},
};

// Blocks of capitals whose small letters lie a fixed distance above.
struct ShiftedRange {
  char32_t first, last, distance;
};
constexpr ShiftedRange shifted[] = {
    {'A', 'Z', 32},       {0x00C0, 0x00D6, 32}, {0x00D8, 0x00DE, 32},
    {0x0388, 0x038A, 37}, {0x038E, 0x038F, 63}, {0x0391, 0x03A1, 32},
    {0x03A3, 0x03AB, 32}, {0x0400, 0x040F, 80}, {0x0410, 0x042F, 32},
};

struct SingleFold {
  char32_t from, to;
};
constexpr SingleFold singles[] = {
    {0x0130, 'i'},    {0x0178, 0x00FF}, {0x017F, 's'},    {0x0386, 0x03AC},
    {0x038C, 0x03CC}, {0x03C2, 0x03C3}, {0x04C0, 0x04CF}, {0x1E9E, 0x00DF},
};

char32_t foldCodePoint(char32_t code) {
  if (code < 0x80) return code >= 'A' && code <= 'Z' ? code + 32 : code;
  for (const ShiftedRange& range : shifted) {
    if (code >= range.first && code <= range.last) return code + range.distance;
  }
  for (const AlternatingRange& range : alternating) {
    if (code >= range.first && code <= range.last)
      return (code % 2 == 1) == range.oddCapitals ? code + 1 : code;
  }
  for (const SingleFold& single : singles) {
    if (code == single.from) return single.to;
  }
  return code;
}

void appendUtf8(std::string& text, char32_t code) {
  if (code < 0x80) {
    text += static_cast<char>(code);
  } else if (code < 0x800) {
    text += static_cast<char>(0xC0 | code >> 6);
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    text += static_cast<char>(0xE0 | code >> 12);
    text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

std::string foldCase(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const utf8::DecodedCharacter character = utf8::decodeCharacter(text, at);
    const char32_t folding = foldCodePoint(character.codePoint);
    // Every folded letter lies below U+2000, so a character that stays as it was keeps its bytes.
    if (folding == character.codePoint) {
      folded.append(text.substr(at, character.length));
    } else {
      appendUtf8(folded, folding);
    }
    at += character.length;
  }
  return folded;
}

bool containsFolded(std::string_view text, std::string_view part) {
  if (part.empty()) return true;
  return foldCase(text).find(foldCase(part)) != std::string::npos;
}

}  // namespace macbatch
