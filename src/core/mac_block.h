#pragma once
// A block of MAC addresses: a prefix ADDRESS/LEN or a range FIRST..LAST.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "core/mac_address.h"

namespace macbatch {

inline constexpr int shortestBlockPrefix = 8;
inline constexpr int longestBlockPrefix = 48;

// Every address from first to last, both included; never empty.
struct MacBlock {
  MacAddress first = 0;
  MacAddress last = 0;

  std::uint64_t size() const { return last - first + 1; }
  bool contains(MacAddress address) const { return first <= address && address <= last; }
  bool overlaps(const MacBlock& other) const { return first <= other.last && other.first <= last; }
  friend bool operator==(const MacBlock&, const MacBlock&) = default;
};

// "70:B3:D5:12:30:00/36" (LEN 8 to 48, the bits past LEN zero) or "FIRST..LAST", each address in any
// of the four printed forms. Before "/LEN" the address may also stop after three to five octets, the
// rest zero, as registry blocks are listed ("70:B3:D5:12:30/36"). A block that holds a multicast address is refused: no unicast address
// could come from it. The error names the text and what is wrong with it.
std::variant<MacBlock, std::string> parseMacBlock(std::string_view text);

// The prefix form when the block is one prefix of 8 to 48 bits, else FIRST..LAST; colon form.
std::string formatMacBlock(const MacBlock& block);

}  // namespace macbatch
