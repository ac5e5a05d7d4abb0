#pragma once
// The {fmt} formatters of a template's own fields: an address whose spec
// names one of the four forms ({mac:dot}), and a text whose spec is an
// escape ({hostname:json}) or one of {fmt}'s string specs ({vendor:>30}).

#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>

#include "batch/text_escapes.h"
#include "core/mac_address.h"
#include "core/mac_format_names.h"

namespace macbatch {

struct MacText {
  MacAddress address = 0;
  MacFormat format = MacFormat::colon;
  bool lowerCase = false;
};

struct TemplateText {
  std::string_view text;
};

// What follows a field's colon ({fmt}'s format), up to its closing brace.
inline std::string_view specBefore(fmt::format_parse_context& context) {
  const char* end = context.begin();
  while (end != context.end() && *end != '}') ++end;
  return {context.begin(), static_cast<std::size_t>(end - context.begin())};
}

}  // namespace macbatch

template <>
struct fmt::formatter<macbatch::MacText> {
  std::optional<macbatch::MacFormat> form;  // none: the address's own

  auto parse(format_parse_context& context) -> format_parse_context::iterator {
    const std::string_view spec = macbatch::specBefore(context);
    if (spec.empty()) return context.begin();
    form = macbatch::macFormatNamed(spec);
    if (!form) throw format_error("an address takes colon, hyphen, dot or bare");
    return context.begin() + spec.size();
  }

  auto format(const macbatch::MacText& mac, format_context& context) const -> format_context::iterator {
    std::string text;
    macbatch::appendMacAddress(text, mac.address, form.value_or(mac.format), mac.lowerCase);
    return std::copy(text.begin(), text.end(), context.out());
  }
};

template <>
struct fmt::formatter<macbatch::TemplateText> : fmt::formatter<std::string_view> {
  std::optional<macbatch::TextEscape> escape;

  auto parse(format_parse_context& context) -> format_parse_context::iterator {
    const std::string_view spec = macbatch::specBefore(context);
    escape = macbatch::textEscapeNamed(spec);
    if (escape) return context.begin() + spec.size();
    return fmt::formatter<std::string_view>::parse(context);
  }

  auto format(const macbatch::TemplateText& value, format_context& context) const -> format_context::iterator {
    if (!escape) return fmt::formatter<std::string_view>::format(value.text, context);
    std::string text;
    macbatch::appendEscaped(text, value.text, *escape);
    return std::copy(text.begin(), text.end(), context.out());
  }
};
