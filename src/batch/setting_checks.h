#pragma once
// What a preset's --set value must be where the target has no way to escape
// it: a name written bare (a dhcpd host, a networkd Name=, a netplan key) or a
// word from a fixed list. A value that fails is refused before anything is
// printed, so that a preset never writes a file its reader cannot take.

#include <optional>
#include <string>
#include <string_view>

namespace macbatch {

enum class SettingCheck {
  anyText,        // escaped wherever the preset writes it
  namePrefix,     // before a number, as an interface or host name: a letter, then letters, digits, '.', '_', '-'
  interfaceName,  // a whole Linux interface name: up to 15 bytes, no '/', ':', quote or blank
  nodePath,       // an absolute device-tree path: /, then node names of letters, digits and ,._+@#-
  oneOf,          // one of the words of the setting's `choices`
};

// Why `value` fails `check` (choices: words between blanks, for oneOf), or nothing.
std::optional<std::string> settingCheckProblem(SettingCheck check, std::string_view value, std::string_view choices);

}  // namespace macbatch
