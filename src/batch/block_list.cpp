#include "batch/block_list.h"

#include <algorithm>
#include <optional>

#include "batch/address_pool.h"
#include "core/quoted_text.h"

namespace macbatch {
namespace {

// A word of the list: a block as --block takes it, else a prefix as --oui takes it.
std::variant<MacBlock, std::string> parseBlock(std::string_view word) {
  if (word.find('/') != std::string_view::npos || word.find("..") != std::string_view::npos)
    return parseMacBlock(word);
  const std::optional<std::uint32_t> prefix = parseOui(word);
  if (!prefix)
    return quotedInput(word) + " is not a prefix (XX:XX:XX) or a block (ADDRESS/LEN or FIRST..LAST)";
  if (isMulticastPrefix(*prefix))
    return quotedInput(word) + " has the group (multicast) bit set in its first octet";
  return prefixBlock(static_cast<MacAddress>(*prefix) << 24, 24);
}

}  // namespace

std::variant<std::vector<MacBlock>, std::string> parseBlockWords(std::string_view text) {
  std::vector<MacBlock> blocks;
  constexpr std::string_view separators = " \t\r\n,;";
  for (std::size_t at = text.find_first_not_of(separators); at != std::string_view::npos;
       at = text.find_first_not_of(separators, at)) {
    const std::size_t end = std::min(text.find_first_of(separators, at), text.size());
    auto block = parseBlock(text.substr(at, end - at));
    if (std::string* problem = std::get_if<std::string>(&block)) return std::move(*problem);
    blocks.push_back(std::get<MacBlock>(block));
    at = end;
  }
  if (blocks.empty()) return std::string("no prefix given");
  return blocks;
}

}  // namespace macbatch
