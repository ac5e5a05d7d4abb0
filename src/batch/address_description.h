#pragma once
// The words the program prints for an address's owner.

#include <optional>
#include <string>
#include <string_view>

#include "core/mac_address.h"
#include "core/registry.h"

namespace macbatch {

inline constexpr std::string_view unknownOrganisation = "unknown";

// "broadcast", "multicast" or "locally administered": the addresses that no
// registry assignment names, whatever their first octets once were
// assigned to. Nothing for a universally administered unicast address.
std::optional<std::string_view> addressKindLabel(MacAddress address);

// The assignment that names an address's owner: the longest match for a universal unicast
// address; for a locally administered one only a Company ID (CID) of its first 24 bits, since
// what else its octets were once assigned to no longer names it; none for a multicast address.
std::optional<Assignment> ownerAssignment(MacAddress address, const Registry& registry);

// What --lookup prints: "broadcast" or "multicast", else the owner's organisation, else
// "locally administered" or "unknown".
std::string_view describeAddress(MacAddress address, const Registry& registry);

// The registry's word on an address, when a registry was asked.
struct RegistryMatch {
  std::optional<Assignment> assignment;
  bool asked = false;
};

// The assignment that covers the address, its group bit aside: a multicast address belongs to
// the owner of its prefix. Every registry the copy holds is asked, so that a Company ID's match
// shows as "CID/24" once the registry holds that list.
RegistryMatch registryMatch(MacAddress address, const Registry& registry);

// "MA-L/24", "MA-M/28", "MA-S/36", "IAB/36": the registry and the length of its block.
std::string registryMatchName(const Assignment& assignment);

// The kind column of --kind and the "kind" of --json: words apart by spaces, "broadcast" or
// "zero" alone, else "universal" or "local", "unicast" or "multicast", the 802c quadrant of a local
// address (AAI, ELI, SAI, reserved), the registry's match ("MA-L/24"...; "unregistered" for a
// universal address that no registry holds), and "IANA/USE" in IANA's block.
void appendKindText(std::string& out, MacAddress address, const RegistryMatch& match);
std::string kindText(MacAddress address, const RegistryMatch& match);

}  // namespace macbatch
