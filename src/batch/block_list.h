#pragma once
// A list of blocks as the page's prefix field and the Python module's pool take it.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/mac_block.h"

namespace macbatch {

// The blocks of a text separated by spaces, commas, semicolons or line ends:
// 24-bit prefixes (XX:XX:XX) as --oui takes them, but never one with the group
// bit, and blocks as --block takes them (70:B3:D5:12:30:00/36, FIRST..LAST).
// The message names the first word that is neither, or says the list is empty.
std::variant<std::vector<MacBlock>, std::string> parseBlockWords(std::string_view text);

}  // namespace macbatch
