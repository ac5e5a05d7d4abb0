#include "core/address_kind.h"

#include <algorithm>

namespace macbatch {
namespace {

// The lower 24 bits of the ranges IANA lists under 00:00:5E (unicast) and 01:00:5E (multicast),
// by first address; every other address of the block is unassigned.
struct IanaRange {
  std::uint32_t first, last;
  std::string_view use;
};

constexpr std::array<IanaRange, 9> ianaUnicast{{
    {0x000000, 0x0000FF, "reserved"},
    {0x000100, 0x0001FF, "VRRP"},
    {0x000200, 0x0002FF, "VRRP-IPv6"},
    {0x005200, 0x005200, "PacketPWEthA"},
    {0x005201, 0x005201, "PacketPWEthB"},
    {0x005202, 0x005202, "BFD-for-VXLAN"},
    {0x005213, 0x005213, "Proxy-Mobile-IPv6"},
    {0x005300, 0x0053FF, "documentation"},
    {0x900100, 0x900100, "TRILL-OAM"},
}};

constexpr std::array<IanaRange, 8> ianaMulticast{{
    {0x000000, 0x7FFFFF, "IPv4-multicast"},
    {0x800000, 0x8FFFFF, "MPLS-multicast"},
    {0x900000, 0x900000, "MPLS-TP-p2p"},
    {0x900001, 0x900001, "BFD-on-LAG"},
    {0x900002, 0x900002, "AllL1MI-ISs"},
    {0x900003, 0x900003, "AllL2MI-ISs"},
    {0x900100, 0x900100, "TRILL-OAM"},
    {0x901000, 0x9010FF, "documentation"},
}};

template <std::size_t size>
std::string_view useIn(const std::array<IanaRange, size>& ranges, std::uint32_t low) {
  const auto after =
      std::upper_bound(ranges.begin(), ranges.end(), low,
                       [](std::uint32_t value, const IanaRange& range) { return value < range.first; });
  if (after == ranges.begin() || (after - 1)->last < low) return "unassigned";
  return (after - 1)->use;
}

}  // namespace

std::string_view slapQuadrantName(SlapQuadrant quadrant) {
  return slapQuadrantNames[static_cast<std::size_t>(quadrant)].name;
}

std::optional<SlapQuadrant> parseSlapQuadrant(std::string_view word) {
  for (const SlapQuadrantName& entry : slapQuadrantNames) {
    if (!entry.optionWord.empty() && word == entry.optionWord) return entry.quadrant;
  }
  return std::nullopt;
}

std::optional<std::string_view> ianaUse(MacAddress address) {
  address &= macAddressMask;
  if (((address >> 24) & ~0x010000ull) != ianaPrefix) return std::nullopt;
  const auto low = static_cast<std::uint32_t>(address & 0xFFFFFF);
  return isMulticast(address) ? useIn(ianaMulticast, low) : useIn(ianaUnicast, low);
}

AddressKind addressKind(MacAddress address) {
  address &= macAddressMask;
  AddressKind kind;
  kind.local = isLocallyAdministered(address);
  kind.multicast = isMulticast(address);
  kind.broadcast = address == broadcastAddress;
  kind.zero = address == 0;
  if (kind.local) kind.quadrant = slapQuadrant(address);
  kind.iana = ianaUse(address);
  return kind;
}

}  // namespace macbatch
