#include "batch/text_escapes.h"

#include "batch/json_text.h"

namespace macbatch {
namespace {

void appendXml(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      // XML 1.0 has no way to write the other C0 controls, not even escaped.
      default:
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
          out += "\xEF\xBF\xBD";
        } else {
          out += c;
        }
    }
  }
}

void appendRouterOs(std::string& out, std::string_view text) {
  for (const char c : text) {
    // '$' would start a variable and '?' call up help.
    if (c == '"' || c == '\\' || c == '$' || c == '?') out += '\\';
    out += c;
  }
}

void appendCsv(std::string& out, std::string_view text) {
  const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                     (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quote) {
    out += text;
    return;
  }
  out += '"';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void appendShellWord(std::string& out, std::string_view text) {
  out += '\'';
  for (const char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
}

void appendZplFieldData(std::string& out, std::string_view text) {
  static constexpr char hexDigits[] = "0123456789ABCDEF";
  for (const char c : text) {
    if (c != '^' && c != '~' && c != '_') {
      out += c;
      continue;
    }
    out += '_';
    out += hexDigits[static_cast<unsigned char>(c) >> 4];
    out += hexDigits[static_cast<unsigned char>(c) & 0xF];
  }
}

}  // namespace

std::optional<TextEscape> textEscapeNamed(std::string_view name) {
  for (const TextEscapeName& entry : textEscapeNames) {
    if (entry.name == name) return entry.escape;
  }
  return std::nullopt;
}

void appendEscaped(std::string& out, std::string_view text, TextEscape escape) {
  switch (escape) {
    case TextEscape::json: {
      std::string quoted;
      appendJsonString(quoted, text);
      out.append(quoted, 1, quoted.size() - 2);
      return;
    }
    case TextEscape::xml: appendXml(out, text); return;
    case TextEscape::routeros: appendRouterOs(out, text); return;
    case TextEscape::csv: appendCsv(out, text); return;
    case TextEscape::sh: appendShellWord(out, text); return;
    case TextEscape::zpl: appendZplFieldData(out, text); return;
  }
}

}  // namespace macbatch
