#include "batch/setting_checks.h"

#include <algorithm>

namespace macbatch {
namespace {

// Interface names of up to 15 bytes, and a number of up to 4 digits after a prefix.
constexpr std::size_t interfaceNameLength = 15;
constexpr std::size_t namePrefixLength = interfaceNameLength - 4;

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool allOf(std::string_view text, std::string_view punctuation) {
  return std::all_of(text.begin(), text.end(), [&](char c) {
    return isAsciiLetter(c) || isAsciiDigit(c) || punctuation.find(c) != std::string_view::npos;
  });
}

bool isWordOf(std::string_view value, std::string_view choices) {
  while (!choices.empty()) {
    const std::size_t blank = std::min(choices.find(' '), choices.size());
    if (choices.substr(0, blank) == value) return true;
    choices.remove_prefix(std::min(blank + 1, choices.size()));
  }
  return false;
}

}  // namespace

std::optional<std::string> settingCheckProblem(SettingCheck check, std::string_view value, std::string_view choices) {
  switch (check) {
    case SettingCheck::anyText: return std::nullopt;
    case SettingCheck::namePrefix:
      // dhcpd reads a host name as a domain name, whose labels cannot be empty.
      if (!value.empty() && isAsciiLetter(value.front()) && value.size() <= namePrefixLength && allOf(value, "._-") &&
          value.find("..") == std::string_view::npos) {
        return std::nullopt;
      }
      return "a name before a number is a letter, then letters, digits, '.', '_' or '-' (no '..'), at most " +
             std::to_string(namePrefixLength) + " in all";
    case SettingCheck::interfaceName:
      if (!value.empty() && value.size() <= interfaceNameLength && value != "." && value != ".." &&
          allOf(value, "._-@+=,")) {
        return std::nullopt;
      }
      return "an interface name is letters, digits and . _ - @ + = , (at most " +
             std::to_string(interfaceNameLength) + ")";
    case SettingCheck::nodePath: {
      bool fits = value.size() > 1 && value.front() == '/' && allOf(value, "/,._+@#-");
      // Each node name is a name: not empty, and not '.' or '..', which a path to a node never holds.
      for (std::string_view rest = value.substr(std::min<std::size_t>(1, value.size())); fits;) {
        const std::size_t slash = std::min(rest.find('/'), rest.size());
        const std::string_view name = rest.substr(0, slash);
        fits = !name.empty() && name != "." && name != "..";
        if (slash == rest.size()) break;
        rest.remove_prefix(slash + 1);
      }
      if (fits) return std::nullopt;
      return "a node is named by its absolute path, such as /soc/ethernet@ff0e0000";
    }
    case SettingCheck::oneOf:
      if (isWordOf(value, choices)) return std::nullopt;
      return "one of: " + std::string(choices);
  }
  return std::nullopt;
}

}  // namespace macbatch
