#pragma once
// A value written into a text another program reads: the escapes a template
// field asks for by name ({hostname:json}), so that a quote in a value cannot
// end a string early or a comma split a CSV field.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace macbatch {

enum class TextEscape { json, xml, routeros, csv, sh, zpl };

struct TextEscapeName {
  std::string_view name;
  TextEscape escape;
};

inline constexpr std::array<TextEscapeName, 6> textEscapeNames{{{"json", TextEscape::json},
                                                                 {"xml", TextEscape::xml},
                                                                 {"routeros", TextEscape::routeros},
                                                                 {"csv", TextEscape::csv},
                                                                 {"sh", TextEscape::sh},
                                                                 {"zpl", TextEscape::zpl}}};

std::optional<TextEscape> textEscapeNamed(std::string_view name);

// Inside quotes the template writes: json (also for YAML's and the device
// tree's double-quoted strings), xml (an element or an attribute in either
// quote), routeros (a RouterOS string). Whole: csv (one field, quoted when it
// holds a comma, quote, line end or an edge space), sh (one single-quoted word,
// also a UCI value), zpl (the data of a ZPL field after ^FH: ^, ~ and _ as
// _5E, _7E and _5F, which would otherwise start a command or a hex pair).
void appendEscaped(std::string& out, std::string_view text, TextEscape escape);

}  // namespace macbatch
