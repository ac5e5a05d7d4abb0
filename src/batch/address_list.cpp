#include "batch/address_list.h"

#include "core/utf8.h"

namespace macbatch {
namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t longestQuoted = 40;

// C1 controls (a terminal takes U+009B as its CSI), line separators and the
// marks that turn the direction of the text around it.
bool isHiddenControl(char32_t code) {
  return (code >= 0x80 && code < 0xA0) || code == 0x2028 || code == 0x2029 ||
         (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

}  // namespace

std::string_view trimmedLine(std::string_view text) {
  constexpr std::string_view space = " \t\r";
  const std::size_t first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::string quotedInput(std::string_view text) {
  // The text goes to a terminal: a control character in it could move the
  // cursor or retitle the window, so it shows as an escape, as does a byte
  // that starts no character. The cut falls between characters.
  static constexpr char digits[] = "0123456789ABCDEF";
  const auto escape = [](std::string& out, unsigned char byte) {
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0xF];
  };
  std::string quoted(1, '\'');
  std::size_t shown = 0, at = 0;
  for (; at < text.size() && shown < longestQuoted; ++shown) {
    const utf8::DecodedCharacter character = utf8::decodeCharacter(text, at);
    const char32_t code = character.codePoint;
    const bool broken = code == utf8::replacementCharacter && !text.substr(at).starts_with("\xEF\xBF\xBD");
    if (broken) {
      for (std::size_t i = 0; i < character.length; ++i)
        escape(quoted, static_cast<unsigned char>(text[at + i]));
    } else if (code < 0x20 || code == 0x7F) {
      escape(quoted, static_cast<unsigned char>(code));
    } else if (isHiddenControl(code)) {
      quoted += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) quoted += digits[(code >> shift) & 0xF];
    } else if (code == '\\') {
      quoted += "\\\\";
    } else {
      quoted.append(text.substr(at, character.length));
    }
    at += character.length;
  }
  quoted.append(at < text.size() ? "...'" : "'");
  return quoted;
}

std::variant<std::vector<MacAddress>, AddressListError> parseAddressList(std::string_view text) {
  if (text.starts_with(byteOrderMark)) text.remove_prefix(byteOrderMark.size());
  std::vector<MacAddress> addresses;
  for (std::size_t line = 1; !text.empty(); ++line) {
    const std::size_t end = text.find('\n');
    const std::string_view entry = trimmedLine(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (entry.empty()) continue;
    const std::optional<MacAddress> address = parseMacAddress(entry);
    if (!address) return AddressListError{line, quotedInput(entry) + " is not an address"};
    addresses.push_back(*address);
  }
  return addresses;
}

}  // namespace macbatch
