#include "core/mac_format_names.h"

#include <string>

namespace macbatch {

std::optional<MacFormat> macFormatNamed(std::string_view name) {
  for (const MacFormatName& known : macFormatNames) {
    if (known.name == name) return known.format;
  }
  return std::nullopt;
}

std::string_view macFormatChoices() {
  static const std::string choices = [] {
    std::string text;
    for (std::size_t i = 0; i < macFormatNames.size(); ++i) {
      if (i > 0) text += i + 1 == macFormatNames.size() ? " or " : ", ";
      text += macFormatNames[i].name;
    }
    return text;
  }();
  return choices;
}

}  // namespace macbatch
