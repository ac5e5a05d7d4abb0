#include "core/mac_block.h"

#include <bit>
#include <charconv>
#include <optional>

#include "core/quoted_text.h"

namespace macbatch {
namespace {

constexpr std::string_view rangeSeparator = "..";
constexpr int addressBits = 48;

// The prefix length of a block that is exactly one prefix, if it is one.
std::optional<int> prefixLength(const MacBlock& block) {
  const std::uint64_t size = block.size();
  if (!std::has_single_bit(size) || block.first % size != 0) return std::nullopt;
  return addressBits - std::countr_zero(size);
}

std::variant<MacBlock, std::string> checked(std::string_view text, MacBlock block) {
  // A prefix of 8 bits or more fixes the first octet; a range may cross octets, and any first octet
  // it crosses into besides its own includes an odd one.
  const bool multicast = isMulticast(block.first) || (block.first >> 40) != (block.last >> 40);
  if (multicast) return quotedText(text) + " holds multicast addresses";
  return block;
}

// The leading octets of an address, as a registry block is listed ("00:55:DA:50" for a /28): three
// to five groups of two hex digits, one separator throughout; the octets left out are zero.
std::optional<MacAddress> parseLeadingOctets(std::string_view text) {
  constexpr std::size_t fewest = 3, most = 5;
  if (text.size() < 2) return std::nullopt;
  const std::size_t groups = (text.size() + 1) / 3;
  if (groups < fewest || groups > most || text.size() != groups * 3 - 1) return std::nullopt;
  const char separator = text[2];
  if (separator != ':' && separator != '-') return std::nullopt;
  MacAddress value = 0;
  for (std::size_t group = 0; group < groups; ++group) {
    const std::string_view digits = text.substr(group * 3, 2);
    if (group + 1 < groups && text[group * 3 + 2] != separator) return std::nullopt;
    unsigned octet = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + 2, octet, 16);
    if (error != std::errc{} || end != digits.data() + 2) return std::nullopt;
    value = (value << 8) | octet;
  }
  return value << (8 * (6 - groups));
}

std::variant<MacBlock, std::string> parsePrefix(std::string_view text, std::size_t slash) {
  std::optional<MacAddress> base = parseMacAddress(text.substr(0, slash));
  if (!base) base = parseLeadingOctets(text.substr(0, slash));
  if (!base) return quotedText(text) + " does not start with a MAC address";
  const std::string_view lengthText = text.substr(slash + 1);
  int length = 0;
  const auto [end, error] = std::from_chars(lengthText.data(), lengthText.data() + lengthText.size(), length);
  if (error != std::errc{} || end != lengthText.data() + lengthText.size() || lengthText.empty() ||
      length < shortestBlockPrefix || length > longestBlockPrefix) {
    return quotedText(text) + ": the prefix length must be a number from 8 to 48";
  }
  const std::uint64_t size = std::uint64_t{1} << (addressBits - length);
  if (*base % size != 0) return quotedText(text) + ": the bits past the prefix length must be zero";
  return checked(text, MacBlock{*base, *base + size - 1});
}

std::variant<MacBlock, std::string> parseRange(std::string_view text, std::size_t dots) {
  const std::optional<MacAddress> first = parseMacAddress(text.substr(0, dots));
  const std::optional<MacAddress> last = parseMacAddress(text.substr(dots + rangeSeparator.size()));
  if (!first || !last) return quotedText(text) + " is not a range FIRST..LAST of two MAC addresses";
  if (*last < *first) return quotedText(text) + ": the last address comes before the first";
  return checked(text, MacBlock{*first, *last});
}

}  // namespace

std::variant<MacBlock, std::string> parseMacBlock(std::string_view text) {
  if (const std::size_t slash = text.find('/'); slash != std::string_view::npos)
    return parsePrefix(text, slash);
  if (const std::size_t dots = text.find(rangeSeparator); dots != std::string_view::npos) {
    return parseRange(text, dots);
  }
  return quotedText(text) + " is not a block: give ADDRESS/LEN or FIRST..LAST";
}

std::string formatMacBlock(const MacBlock& block) {
  std::string text = formatMacAddress(block.first, MacFormat::colon);
  if (const std::optional<int> length = prefixLength(block); length && *length >= shortestBlockPrefix) {
    return text + "/" + std::to_string(*length);
  }
  text += rangeSeparator;
  appendMacAddress(text, block.last, MacFormat::colon);
  return text;
}

}  // namespace macbatch
