#include "core/quoted_text.h"

#include <cstddef>
#include <limits>

#include "core/utf8.h"

namespace macbatch {
namespace {

constexpr std::size_t longestQuotedInput = 40;

// C1 controls (a terminal takes U+009B as its CSI), line separators, the
// marks that turn the direction of the text around it, and the characters that
// show nothing at all: a byte-order mark left inside a joined file or a
// zero-width space makes a line that reads as an address fail as one.
bool isHiddenControl(char32_t code) {
  return (code >= 0x80 && code < 0xA0) || code == 0x2028 || code == 0x2029 ||
         (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) || code == 0x061C ||
         code == 0x200B || code == 0x200E || code == 0x200F || code == 0x2060 || code == 0xFEFF;
}

// Appends `text` escaped, at most `limit` characters of it; returns whether
// all of it fitted. A backslash is doubled only where asked: Windows paths are
// full of them, and a name shows them as the user typed them.
bool appendEscaped(std::string& out, std::string_view text, std::size_t limit, bool doubleBackslash) {
  static constexpr char digits[] = "0123456789ABCDEF";
  const auto escapeByte = [&out](unsigned char byte) {
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0xF];
  };
  std::size_t shown = 0, at = 0;
  for (; at < text.size() && shown < limit; ++shown) {
    const utf8::DecodedCharacter character = utf8::decodeCharacter(text, at);
    const char32_t code = character.codePoint;
    // A lone surrogate, kept from a text read on Windows, is no character a terminal can show.
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    const bool broken =
        surrogate || (code == utf8::replacementCharacter && !text.substr(at).starts_with("\xEF\xBF\xBD"));
    if (broken) {
      for (std::size_t i = 0; i < character.length; ++i) escapeByte(static_cast<unsigned char>(text[at + i]));
    } else if (code < 0x20 || code == 0x7F) {
      escapeByte(static_cast<unsigned char>(code));
    } else if (isHiddenControl(code)) {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += digits[(code >> shift) & 0xF];
    } else if (code == '\\' && doubleBackslash) {
      out += "\\\\";
    } else {
      out.append(text.substr(at, character.length));
    }
    at += character.length;
  }
  return at >= text.size();
}

std::string quoted(std::string_view text, std::size_t limit, bool doubleBackslash) {
  std::string out(1, '\'');
  const bool whole = appendEscaped(out, text, limit, doubleBackslash);
  out.append(whole ? "'" : "...'");
  return out;
}

}  // namespace

std::string escapedText(std::string_view text) {
  std::string out;
  appendEscaped(out, text, std::numeric_limits<std::size_t>::max(), false);
  return out;
}

std::string quotedText(std::string_view text) { return quoted(text, std::numeric_limits<std::size_t>::max(), false); }

std::string quotedInput(std::string_view text) { return quoted(text, longestQuotedInput, true); }

}  // namespace macbatch
