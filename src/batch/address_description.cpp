#include "batch/address_description.h"

#include "core/address_kind.h"

namespace macbatch {

std::optional<std::string_view> addressKindLabel(MacAddress address) {
  if ((address & macAddressMask) == macAddressMask) return "broadcast";
  if (isMulticast(address)) return "multicast";
  if (isLocallyAdministered(address)) return "locally administered";
  return std::nullopt;
}

std::optional<Assignment> ownerAssignment(MacAddress address, const Registry& registry) {
  if (isMulticast(address)) return std::nullopt;
  if (isLocallyAdministered(address)) return registry.lookup(address, RegistryKind::cid);
  return registry.lookup(address);
}

std::string_view describeAddress(MacAddress address, const Registry& registry) {
  if (isMulticast(address)) return *addressKindLabel(address);
  if (const std::optional<Assignment> assignment = ownerAssignment(address, registry)) return assignment->organisation;
  return addressKindLabel(address).value_or(unknownOrganisation);
}

RegistryMatch registryMatch(MacAddress address, const Registry& registry) {
  return RegistryMatch{registry.lookup(address & ~(MacAddress{0x01} << 40)), true};
}

std::string registryMatchName(const Assignment& assignment) {
  return std::string(registryName(assignment.kind)) + "/" + std::to_string(assignment.prefixBits);
}

void appendKindText(std::string& out, MacAddress address, const RegistryMatch& match) {
  const AddressKind kind = addressKind(address);
  if (kind.broadcast) {
    out += "broadcast";
    return;
  }
  if (kind.zero) {
    out += "zero";
    return;
  }
  out += kind.local ? "local " : "universal ";
  out += kind.multicast ? "multicast" : "unicast";
  if (kind.quadrant) {
    out += ' ';
    out += slapQuadrantName(*kind.quadrant);
  }
  if (match.assignment) {
    out += ' ';
    out += registryMatchName(*match.assignment);
  } else if (match.asked && !kind.local) {
    out += " unregistered";
  }
  if (kind.iana) {
    out += " IANA/";
    out += *kind.iana;
  }
}

std::string kindText(MacAddress address, const RegistryMatch& match) {
  std::string text;
  appendKindText(text, address, match);
  return text;
}

}  // namespace macbatch
