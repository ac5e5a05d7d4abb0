#include "batch/address_template.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cctype>
#include <charconv>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "batch/template_formatters.h"
#include "core/quoted_text.h"
#include "core/utf8.h"

namespace macbatch {

enum class FieldKind { literal, mac, unitMac, n, i, count, vendor, oui, octets, bytes, tag, setting };

// A number's spec that only pads its decimal digits ({n:05}, {n:>8}, {i:*^6}), as
// {fmt}'s own spec parser reads it.
struct DigitPadding {
  std::size_t width = 0;
  std::string fill;
  fmt::align_t align = fmt::align::none;
};

struct AddressTemplate::Piece {
  FieldKind kind = FieldKind::literal;
  std::string text;  // literal: the text
  MacFormat form = MacFormat::colon;
  std::size_t index = 0;  // unitMac: 0 for {mac1}; setting: its value's place
  std::optional<TextEscape> escape;
  bool blankWhenZero = false;  // {i:nonzero}
  // A spec {fmt} applies, read once here rather than for every address.
  std::optional<fmt::formatter<std::uint64_t>> numberSpec;
  std::optional<DigitPadding> padding;  // a number's spec that only pads: written without {fmt}
  std::optional<fmt::formatter<TemplateText>> textSpec;
};

namespace {

struct NamedField {
  std::string_view name;
  FieldKind kind;
};

constexpr std::array<NamedField, 9> namedFields{{{"mac", FieldKind::mac},
                                                 {"n", FieldKind::n},
                                                 {"i", FieldKind::i},
                                                 {"count", FieldKind::count},
                                                 {"vendor", FieldKind::vendor},
                                                 {"oui", FieldKind::oui},
                                                 {"octets", FieldKind::octets},
                                                 {"bytes", FieldKind::bytes},
                                                 {"tag", FieldKind::tag}}};

bool isTextField(FieldKind kind) {
  return kind == FieldKind::vendor || kind == FieldKind::oui || kind == FieldKind::tag ||
         kind == FieldKind::setting;
}
constexpr std::string_view nonzeroSpec = "nonzero";  // the number, or nothing for 0

bool isNumberField(FieldKind kind) { return kind == FieldKind::n || kind == FieldKind::i || kind == FieldKind::count; }

// {mac1} … {mac9999}: the number of a unit's further address, if `name` is one.
std::optional<std::size_t> unitAddressNumber(std::string_view name) {
  if (!name.starts_with("mac") || name.size() == 3 || name[3] == '0') return std::nullopt;
  std::size_t number = 0;
  const auto [end, error] = std::from_chars(name.data() + 3, name.data() + name.size(), number);
  if (error != std::errc() || end != name.data() + name.size()) return std::nullopt;
  return number;
}

bool isReservedName(std::string_view name) {
  return std::any_of(namedFields.begin(), namedFields.end(), [&](const NamedField& f) { return f.name == name; }) ||
         unitAddressNumber(name).has_value();
}

AddressTemplate::Piece fieldPiece(FieldKind kind, MacFormat form, std::size_t index = 0) {
  AddressTemplate::Piece piece;
  piece.kind = kind;
  piece.form = form;
  piece.index = index;
  return piece;
}

TemplateProblem outsideTemplate(std::string message) {
  TemplateProblem problem;
  problem.message = std::move(message);
  return problem;
}

fmt::detail::dynamic_format_specs<char> parsedSpecs(std::string_view spec) {
  fmt::detail::dynamic_format_specs<char> specs;
  fmt::format_parse_context context(fmt::string_view(spec.data(), spec.size()));
  fmt::detail::dynamic_specs_handler<fmt::format_parse_context> handler(specs, context);
  fmt::detail::parse_format_specs(spec.data(), spec.data() + spec.size(), handler);
  return specs;
}

std::optional<DigitPadding> digitPaddingOf(std::string_view spec) {
  const auto specs = parsedSpecs(spec);
  const bool decimal = specs.type == fmt::presentation_type::none || specs.type == fmt::presentation_type::dec;
  if (!decimal || specs.sign != fmt::sign::none || specs.alt || specs.localized || specs.precision >= 0 ||
      specs.width_ref.kind != fmt::detail::arg_id_kind::none) {
    return std::nullopt;
  }
  return DigitPadding{static_cast<std::size_t>(specs.width), std::string(specs.fill.data(), specs.fill.size()),
                      specs.align};
}

// A width this large would make each address's text megabytes long.
constexpr std::size_t longestField = 4096;

// Read before formatted_size measures a spec: it writes the padding to count it, so a
// width of 2^31 takes minutes before it can be refused.
bool widerThanAnyField(std::string_view spec) {
  return static_cast<std::size_t>(parsedSpecs(spec).width) > longestField;
}

// A refusal inside {fmt}'s parse, where the handler cannot return one.
struct Refusal {
  std::string message;
  const char* at;
};

std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++count) at += std::max<std::size_t>(1, utf8::characterLength(text, at));
  return count;
}

TemplateProblem problemAt(std::string_view text, std::string message, std::size_t offset) {
  offset = std::min(offset, text.size());
  const std::size_t newline = offset == 0 ? std::string_view::npos : text.rfind('\n', offset - 1);
  const std::size_t lineStart = newline == std::string_view::npos ? 0 : newline + 1;
  std::size_t lineEnd = text.find('\n', lineStart);
  if (lineEnd == std::string_view::npos) lineEnd = text.size();
  if (lineEnd > lineStart && text[lineEnd - 1] == '\r') --lineEnd;
  const std::string_view before = text.substr(lineStart, std::min(offset, lineEnd) - lineStart);
  TemplateProblem problem;
  problem.message = std::move(message);
  problem.line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + lineStart, '\n'));
  problem.column = characterCount(before) + 1;
  problem.excerpt = escapedText(text.substr(lineStart, lineEnd - lineStart)) + "\n" +
                    std::string(characterCount(escapedText(before)), ' ') + "^";
  return problem;
}

// Reads the template with {fmt}'s own parser into literal pieces and fields.
class PieceCollector {
 public:
  PieceCollector(std::string_view text, const TemplateContext& context, std::vector<std::string>& settingNames)
      : text_(text), context_(context), settingNames_(settingNames), next_(text.data()) {}

  std::vector<AddressTemplate::Piece> pieces;

  void on_text(const char* begin, const char* end) {
    if (begin == end) return;
    if (!pieces.empty() && pieces.back().kind == FieldKind::literal) {
      pieces.back().text.append(begin, end);
    } else {
      pieces.push_back(fieldPiece(FieldKind::literal, MacFormat::colon));
      pieces.back().text.assign(begin, end);
    }
    // A text ending in '}' is the first of "}}": the second is the next place.
    next_ = end[-1] == '}' ? end + 1 : end;
  }
  int on_arg_id() { throw Refusal{"a field needs a name: {} names none", next_}; }
  int on_arg_id(int) { throw Refusal{"a field needs a name, not a number", next_}; }
  int on_arg_id(fmt::string_view name) {
    fieldName_ = {name.data(), name.size()};
    fieldStart_ = name.data() - 1;
    const char* after = name.data() + name.size();
    if (after != text_.data() + text_.size() && *after == '-') throw hyphenRefusal(after);
    pieces.push_back(fieldNamed(fieldName_));
    return 0;
  }
  void on_replacement_field(int, const char* brace) { next_ = brace + 1; }
  const char* on_format_specs(int, const char* begin, const char* end) {
    const char* close = std::find(begin, end, '}');
    const std::string_view spec(begin, static_cast<std::size_t>(close - begin));
    if (spec.find('{') != std::string_view::npos) {
      throw Refusal{"field " + quotedText(fieldName_) + ": a spec cannot hold a field", begin};
    }
    applySpec(pieces.back(), spec, begin);
    next_ = close == end ? end : close + 1;
    return close;
  }
  void on_error(const char* message) {
    const std::string_view what(message);
    if (what.starts_with("unknown format specifier") && fieldStart_) {
      throw Refusal{"a field is not closed by '}' (write '{{' for a brace)", fieldStart_};
    }
    if (what.starts_with("unmatched '}'")) {
      throw Refusal{"a lone '}' (write '}}' for a brace)", std::find(next_, text_.data() + text_.size(), '}')};
    }
    const char* brace = std::find(next_, text_.data() + text_.size(), '{');
    const char* after = brace == text_.data() + text_.size() ? brace : brace + 1;
    while (after != text_.data() + text_.size() &&
           (std::isalnum(static_cast<unsigned char>(*after)) || *after == '_')) {
      ++after;
    }
    if (after != text_.data() + text_.size() && *after == '-') throw hyphenRefusal(after);
    if (brace != text_.data() + text_.size() && after == text_.data() + text_.size()) {
      throw Refusal{"a field is not closed by '}' (write '{{' for a brace)", brace};
    }
    throw Refusal{"a malformed field (" + std::string(what) + ")", brace};
  }

 private:
  static Refusal hyphenRefusal(const char* at) {
    return {"field names are written with '_' for '-' ({pppoe_user} for --set pppoe-user=...)", at};
  }

  AddressTemplate::Piece fieldNamed(std::string_view name) {
    const char* at = name.data();
    for (const NamedField& field : namedFields) {
      if (field.name != name) continue;
      if (field.kind == FieldKind::tag && !context_.hasTag) {
        throw Refusal{"field {tag} has no value here: only ledger units have tags", at};
      }
      return fieldPiece(field.kind, context_.format);
    }
    if (const auto number = unitAddressNumber(name)) {
      if (*number > context_.unitAddresses) {
        throw Refusal{"field " + quotedText(name) + " needs units of at least " + std::to_string(*number + 1) +
                          " addresses (ledger --step)",
                      at};
      }
      return fieldPiece(FieldKind::unitMac, context_.format, *number - 1);
    }
    const auto setting = std::find(settingNames_.begin(), settingNames_.end(), name);
    if (setting == settingNames_.end()) {
      throw Refusal{"unknown field " + quotedText(name) + " (neither a field of the template nor a --set given)", at};
    }
    return fieldPiece(FieldKind::setting, context_.format, static_cast<std::size_t>(setting - settingNames_.begin()));
  }

  // Each spec is read by the field's own {fmt} formatter, so that what passes
  // here is exactly what render() can format.
  void applySpec(AddressTemplate::Piece& piece, std::string_view spec, const char* at) {
    if (spec.empty()) return;
    fmt::format_parse_context parse(fmt::string_view(spec.data(), spec.size()));
    const auto refuse = [&](std::string why) {
      throw Refusal{"field " + quotedText(fieldName_) + " cannot take the spec " + quotedText(spec) + ": " + why, at};
    };
    try {
      const char* end = nullptr;
      if (piece.kind == FieldKind::mac || piece.kind == FieldKind::unitMac) {
        fmt::formatter<MacText> formatter;
        end = formatter.parse(parse);
        piece.form = formatter.form.value_or(piece.form);
      } else if (isNumberField(piece.kind) && spec == nonzeroSpec) {
        // U-Boot names a board's addresses ethaddr, eth1addr, eth2addr …: eth{i:nonzero}addr.
        piece.blankWhenZero = true;
        return;
      } else if (isNumberField(piece.kind)) {
        fmt::formatter<std::uint64_t> formatter;
        end = formatter.parse(parse);
        // The presentation type ends a spec; 'c' would print {n} as the byte of that number.
        if (spec.ends_with('c')) refuse("a number is printed as digits");
        piece.numberSpec = formatter;
        piece.padding = digitPaddingOf(spec);
        if (widerThanAnyField(spec) ||
            fmt::formatted_size(fmt::runtime("{:" + std::string(spec) + "}"), std::uint64_t{0}) > longestField) {
          refuse("too wide");
        }
      } else if (isTextField(piece.kind)) {
        fmt::formatter<TemplateText> formatter;
        end = formatter.parse(parse);
        piece.escape = formatter.escape;
        if (!piece.escape) piece.textSpec = formatter;
        if (!piece.escape && (widerThanAnyField(spec) ||
                              fmt::formatted_size(fmt::runtime("{:" + std::string(spec) + "}"), TemplateText{}) > longestField)) {
          refuse("too wide");
        }
      } else {
        refuse("octets and bytes take none");
      }
      if (end != spec.data() + spec.size()) refuse("unknown spec");
    } catch (const fmt::format_error& error) {
      refuse(error.what());
    }
  }

  std::string_view text_;
  const TemplateContext& context_;
  const std::vector<std::string>& settingNames_;
  const char* next_;
  std::string_view fieldName_;
  const char* fieldStart_ = nullptr;
};

std::optional<TemplateProblem> settingProblem(const TemplateSetting& setting,
                                              const std::vector<std::string>& earlier) {
  const std::string field = templateFieldName(setting.name);
  const auto problem = [&](std::string why) {
    return outsideTemplate("--set " + quotedText(setting.name) + ": " + why);
  };
  const bool identifier =
      !field.empty() && (std::isalpha(static_cast<unsigned char>(field[0])) || field[0] == '_') &&
      std::all_of(field.begin(), field.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }) &&
      std::all_of(field.begin(), field.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!identifier) return problem("a name is letters, digits, '_' and '-', not starting with a digit");
  if (isReservedName(field)) return problem("the name of a field of every template");
  if (std::find(earlier.begin(), earlier.end(), field) != earlier.end()) return problem("given twice");
  const auto control = std::find_if(setting.value.begin(), setting.value.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  });
  if (control != setting.value.end()) {
    return problem("the value " + quotedInput(setting.value) + " holds a control character");
  }
  // A preset's escapes keep the quotes closed, but bytes that are not UTF-8 would still
  // make its JSON or XML unreadable.
  if (!utf8::wellFormed(setting.value)) return problem("the value " + quotedInput(setting.value) + " is not UTF-8 text");
  return std::nullopt;
}

// Writes one address's text from a template whose every piece has a width known when it was
// compiled, with room for it made beforehand: no call, and no check of room, for each piece.
class TextCursor {
 public:
  explicit TextCursor(char* at) : end_(at) {}

  void append(const char* text, std::size_t length) {
    // The pieces are a few bytes each: a byte at a time beats a call to memcpy.
    if (length > 16) {
      std::memcpy(end_, text, length);
      end_ += length;
      return;
    }
    for (const char* last = text + length; text != last; ++text) *end_++ = *text;
  }
  TextCursor& operator+=(std::string_view text) {
    append(text.data(), text.size());
    return *this;
  }
  TextCursor& operator+=(char c) {
    *end_++ = c;
    return *this;
  }
  char* end() const { return end_; }
  void advance(std::size_t length) { end_ += length; }

 private:
  char* end_;
};

void appendMac(std::string& out, MacAddress address, MacFormat form, bool lowerCase) {
  appendMacAddress(out, address, form, lowerCase);
}
void appendMac(TextCursor& out, MacAddress address, MacFormat form, bool lowerCase) {
  out.advance(writeMacAddress(out.end(), address, form, lowerCase));
}

// The decimal digits of a count, written from the end of `digits`: without first counting them,
// which took std::to_chars as long again.
std::string_view decimalText(std::uint64_t number, std::array<char, 20>& digits) {
  static constexpr auto pairs = [] {
    std::array<char, 200> both{};
    for (int i = 0; i < 100; ++i) {
      both[2 * i] = static_cast<char>('0' + i / 10);
      both[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return both;
  }();
  char* start = digits.data() + digits.size();
  // Four digits for each division of the whole number, whose results each wait for the last.
  while (number >= 10000) {
    const auto four = static_cast<unsigned>(number % 10000);
    number /= 10000;
    start -= 4;
    std::memcpy(start, pairs.data() + 2 * (four / 100), 2);
    std::memcpy(start + 2, pairs.data() + 2 * (four % 100), 2);
  }
  if (number >= 100) {
    start -= 2;
    std::memcpy(start, pairs.data() + 2 * (number % 100), 2);
    number /= 100;
  }
  if (number >= 10) {
    start -= 2;
    std::memcpy(start, pairs.data() + 2 * number, 2);
  } else {
    *--start = static_cast<char>('0' + number);
  }
  return {start, static_cast<std::size_t>(digits.data() + digits.size() - start)};
}

// As {fmt} pads a number: right unless asked otherwise, a centred one with the odd fill after.
template <typename Out>
void appendPadded(Out& out, std::uint64_t number, const DigitPadding& padding) {
  std::array<char, 20> buffer;
  const std::string_view digits = decimalText(number, buffer);
  const std::size_t length = digits.size();
  const std::size_t pad = padding.width > length ? padding.width - length : 0;
  const std::size_t before = padding.align == fmt::align::left ? 0 : padding.align == fmt::align::center ? pad / 2 : pad;
  for (std::size_t k = 0; k < before; ++k) out += padding.fill;
  out += digits;
  for (std::size_t k = before; k < pad; ++k) out += padding.fill;
}

// Through a formatter whose spec was parsed when the template was compiled.
// {fmt}'s buffer over a std::string writes into the string itself.
template <typename Formatter, typename Value>
void appendFormatted(std::string& out, const Formatter& formatter, const Value& value) {
  auto&& buffer = fmt::detail::get_buffer<char>(std::back_inserter(out));
  fmt::format_context context(fmt::appender(buffer), {});
  formatter.format(value, context);
  buffer.out();  // the string cut to what was written
}

template <typename Out>
void appendNumber(Out& out, std::uint64_t number) {
  std::array<char, 20> digits;
  out += decimalText(number, digits);
}

template <typename Out>
void appendHexOctets(Out& out, MacAddress address, std::string_view before, std::string_view between) {
  static constexpr char digits[] = "0123456789abcdef";
  for (int octet = 0; octet < 6; ++octet) {
    if (octet > 0) out += between;
    out += before;
    const unsigned value = (address >> (40 - 8 * octet)) & 0xFF;
    out += digits[value >> 4];
    out += digits[value & 0xF];
  }
}

void appendOui(std::string& out, MacAddress address, MacFormat format, bool lowerCase) {
  std::string whole;
  appendMacAddress(whole, address, format == MacFormat::hyphen ? MacFormat::hyphen : MacFormat::colon, lowerCase);
  if (format == MacFormat::dot || format == MacFormat::bare) {
    out += whole.substr(0, 2) + whole.substr(3, 2) + whole.substr(6, 2);
  } else {
    out += whole.substr(0, 8);
  }
}

}  // namespace

std::string TemplateProblem::describe() const {
  if (line == 0) return message;
  std::string where = message + " at ";
  if (line > 1 || excerpt.empty()) where += "line " + std::to_string(line) + ", ";
  where += "column " + std::to_string(column);
  const std::size_t split = excerpt.find('\n');
  where += "\n  " + excerpt.substr(0, split) + "\n  " + excerpt.substr(split + 1);
  return where;
}

AddressTemplate::AddressTemplate() = default;
AddressTemplate::AddressTemplate(AddressTemplate&&) noexcept = default;
AddressTemplate& AddressTemplate::operator=(AddressTemplate&&) noexcept = default;
AddressTemplate::~AddressTemplate() = default;

std::variant<AddressTemplate, TemplateProblem> AddressTemplate::compile(std::string_view text,
                                                                       const TemplateContext& context) {
  std::vector<std::string> settingNames;
  for (const TemplateSetting& setting : context.settings) {
    if (auto problem = settingProblem(setting, settingNames)) return std::move(*problem);
    settingNames.push_back(templateFieldName(setting.name));
  }
  PieceCollector collector(text, context, settingNames);
  try {
    fmt::detail::parse_format_string<false>(fmt::string_view(text.data(), text.size()), collector);
  } catch (const Refusal& refusal) {
    return problemAt(text, refusal.message, static_cast<std::size_t>(refusal.at - text.data()));
  }
  AddressTemplate compiled;
  compiled.pieces_ = std::move(collector.pieces);
  compiled.format_ = context.format;
  compiled.lowerCase_ = context.lowerCase;
  for (std::size_t at = 0; at < settingNames.size(); ++at) {
    const bool named = std::any_of(compiled.pieces_.begin(), compiled.pieces_.end(), [&](const Piece& piece) {
      return piece.kind == FieldKind::setting && piece.index == at;
    });
    const bool known = std::any_of(context.knownSettings.begin(), context.knownSettings.end(),
                                   [&](const std::string& name) { return templateFieldName(name) == settingNames[at]; });
    if (!named && !known) {
      return outsideTemplate("--set " + quotedText(context.settings[at].name) + ": no field {" + settingNames[at] +
                             "} in the template uses it");
    }
    compiled.settingValues_.push_back(context.settings[at].value);
  }
  compiled.usesOrganisation_ = std::any_of(compiled.pieces_.begin(), compiled.pieces_.end(),
                                           [](const Piece& piece) { return piece.kind == FieldKind::vendor; });
  compiled.widest_ = compiled.widestText();
  return compiled;
}

void AddressTemplate::render(const TemplateValues& values, std::string& out) const {
  if (widest_ == 0) {
    renderPieces(values, out);
    return;
  }
  const std::size_t at = out.size();
  out.resize(at + widest_);
  out.resize(static_cast<std::size_t>(renderBounded(out.data() + at, values) - out.data()));
}

char* AddressTemplate::renderBounded(char* at, const TemplateValues& values) const {
  assert(widest_ != 0 && "a template whose text has no known bound");
  TextCursor text(at);
  renderPieces(values, text);
  return text.end();
}

// Escapes and {fmt}'s own specs write only into a string: a template with one of them is not bounded.
template <typename Out>
void AddressTemplate::renderPieces(const TemplateValues& values, Out& out) const {
  constexpr bool toString = std::is_same_v<Out, std::string>;
  const auto appendText = [&out](const Piece& piece, std::string_view text) {
    if constexpr (toString) {
      if (piece.escape) {
        appendEscaped(out, text, *piece.escape);
        return;
      }
      if (piece.textSpec) {
        appendFormatted(out, *piece.textSpec, TemplateText{text});
        return;
      }
    }
    out += text;
  };
  const auto appendCount = [&out](const Piece& piece, std::uint64_t number) {
    if (piece.blankWhenZero && number == 0) return;
    if (piece.padding) {
      appendPadded(out, number, *piece.padding);
    } else if (!piece.numberSpec) {
      appendNumber(out, number);
    } else if constexpr (toString) {
      appendFormatted(out, *piece.numberSpec, number);
    }
  };
  for (const Piece& piece : pieces_) {
    switch (piece.kind) {
      case FieldKind::literal: out += piece.text; break;
      case FieldKind::mac: appendMac(out, values.address, piece.form, lowerCase_); break;
      case FieldKind::unitMac:
        appendMac(out, piece.index < values.unitAddresses.size() ? values.unitAddresses[piece.index] : 0,
                  piece.form, lowerCase_);
        break;
      case FieldKind::n: appendCount(piece, values.n); break;
      case FieldKind::i: appendCount(piece, values.n - 1); break;
      case FieldKind::count: appendCount(piece, values.count); break;
      case FieldKind::vendor: appendText(piece, values.organisation); break;
      case FieldKind::oui: {
        std::string oui;
        appendOui(oui, values.address, format_, lowerCase_);
        appendText(piece, oui);
        break;
      }
      case FieldKind::octets: appendHexOctets(out, values.address, "", " "); break;
      case FieldKind::bytes: appendHexOctets(out, values.address, "0x", ", "); break;
      case FieldKind::tag: appendText(piece, values.tag); break;
      case FieldKind::setting: appendText(piece, settingValues_[piece.index]); break;
    }
  }
}

std::size_t AddressTemplate::widestText() const {
  constexpr std::size_t digits = 20;  // of the largest count
  std::size_t widest = 0;
  for (const Piece& piece : pieces_) {
    const bool plainText = !piece.escape && !piece.textSpec;
    switch (piece.kind) {
      case FieldKind::literal: widest += piece.text.size(); break;
      case FieldKind::mac:
      case FieldKind::unitMac: widest += longestMacText; break;
      case FieldKind::n:
      case FieldKind::i:
      case FieldKind::count:
        if (piece.numberSpec && !piece.padding) return 0;  // {fmt}'s own writing
        widest += piece.padding ? std::max(digits, piece.padding->width * piece.padding->fill.size()) : digits;
        break;
      case FieldKind::oui:
        if (!plainText) return 0;
        widest += 8;  // XX:XX:XX
        break;
      case FieldKind::octets: widest += 17; break;  // xx xx xx xx xx xx
      case FieldKind::bytes: widest += 34; break;   // 0xxx, … 0xxx
      case FieldKind::setting:
        if (!plainText) return 0;
        widest += settingValues_[piece.index].size();
        break;
      case FieldKind::vendor:
      case FieldKind::tag: return 0;  // known only for each address
    }
  }
  return widest <= widestBounded ? widest : 0;
}

std::string templateFieldName(std::string_view settingName) {
  std::string name(settingName);
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

std::variant<TemplateSetting, std::string> parseTemplateSetting(std::string_view text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return quotedInput(text) + " is not NAME=VALUE";
  return TemplateSetting{std::string(text.substr(0, equals)), std::string(text.substr(equals + 1))};
}

std::string_view templateFieldHelp() {
  return R"(Fields of --template ({fmt}'s syntax: {NAME} or {NAME:SPEC}; '{{' and '}}' are braces):
  {mac}             the address in --format's form and case ({mac:dot} in that form)
  {n} {i} {count}   its place from 1, its place from 0, the batch's size; {n:03} pads,
                    {i:nonzero} leaves out a 0 (eth{i:nonzero}addr: ethaddr, eth1addr)
  {vendor} {oui}    its organisation as --show-vendor words it; its first 3 octets
  {octets} {bytes}  00 1b 63 84 45 e6; 0x00, 0x1b, 0x63, 0x84, 0x45, 0xe6 (lower case)
  {NAME}            the VALUE of --set NAME=VALUE; a '-' in NAME is '_' in the field
                    ({pppoe_user} for --set pppoe-user=...)
  {mac1} {tag}      a unit's second address ({mac2} ... up to --step K), its tag (ledger)
Text fields ({vendor}, {oui}, {tag}, {NAME}) take {fmt}'s string specs ({vendor:>30})
or an escape: json, xml or routeros for a value inside the quotes the template
writes ("{name:json}"), csv for one whole CSV field (quoted when needed), sh for
one whole single-quoted word (a shell's or UCI's), zpl for a ZPL field's data
after ^FH (^FH^FD{tag:zpl}^FS).
)";
}

}  // namespace macbatch
