#pragma once
// What an address is by its bits alone: universal or local, unicast or multicast, the IEEE 802c
// quadrant of a local one, broadcast, all zeros, and the use IANA lists for an address of its
// block 00:00:5E (RFC 7042). The registry's word on its owner is another matter (core/registry.h).

#include <array>
#include <optional>
#include <string_view>

#include "core/mac_address.h"

namespace macbatch {

// IEEE 802c's Structured Local Address Plan: bits 3 and 2 of the first octet of a local address
// (ZYXM = 1010 is an ELI, the quadrant of a Company ID), in the order of those two bits.
enum class SlapQuadrant { aai, reserved, eli, sai };

struct SlapQuadrantName {
  SlapQuadrant quadrant;
  std::string_view name;        // as printed
  std::string_view optionWord;  // as --slap takes it; empty for one that cannot be drawn from
};
inline constexpr std::array<SlapQuadrantName, 4> slapQuadrantNames{{
    {SlapQuadrant::aai, "AAI", "aai"},
    {SlapQuadrant::reserved, "reserved", ""},
    {SlapQuadrant::eli, "ELI", "eli"},
    {SlapQuadrant::sai, "SAI", "sai"},
}};

constexpr SlapQuadrant slapQuadrant(MacAddress address) {
  return static_cast<SlapQuadrant>((address >> 42) & 0x03);
}
// The first octet's bits 3 and 2 of the quadrant, in place (0x00, 0x04, 0x08 or 0x0C).
constexpr unsigned slapOctetBits(SlapQuadrant quadrant) { return static_cast<unsigned>(quadrant) << 2; }
std::string_view slapQuadrantName(SlapQuadrant quadrant);
// Exactly "aai", "eli" or "sai"; nothing for "any", "reserved" or another word.
std::optional<SlapQuadrant> parseSlapQuadrant(std::string_view word);

inline constexpr MacAddress broadcastAddress = macAddressMask;
inline constexpr std::uint32_t ianaPrefix = 0x00005E;

// IANA's name for the use of an address in its block, as one word ("VRRP", "documentation", ...,
// "unassigned" between the listed ranges); nothing outside 00:00:5E and 01:00:5E.
std::optional<std::string_view> ianaUse(MacAddress address);

struct AddressKind {
  bool local = false;
  bool multicast = false;
  bool broadcast = false;
  bool zero = false;
  std::optional<SlapQuadrant> quadrant;  // local addresses only
  std::optional<std::string_view> iana;  // see ianaUse
};

AddressKind addressKind(MacAddress address);

}  // namespace macbatch
