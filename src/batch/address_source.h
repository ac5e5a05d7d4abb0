#pragma once
// Where a batch's addresses come from, and whose they are.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/address_description.h"
#include "batch/address_pool.h"
#include "core/registry.h"

namespace macbatch {

class AddressSource {
 public:
  // The window's vendor table less its members with the group bit, so that
  // no address is multicast; each address's organisation is its member's name.
  static AddressSource windowTable();
  // Every locally administered unicast address, or those of one 802c quadrant; none has an
  // organisation.
  static AddressSource locallyAdministered(std::optional<SlapQuadrant> quadrant = std::nullopt);
  // The union of the given blocks; the organisation is the registry's longest match.
  static AddressSource registryBlocks(std::vector<MacBlock> blocks, const Registry& registry);

  const AddressPool& pool() const { return pool_; }
  std::optional<std::string_view> organisation(MacAddress address) const;
  // The window's table counts as the MA-L registry its members come from; local addresses are
  // drawn without asking any registry.
  RegistryMatch registryMatch(MacAddress address) const;

 private:
  AddressSource(AddressPool pool, std::vector<std::pair<std::uint32_t, std::string_view>> tableNames,
                const Registry* registry)
      : pool_(std::move(pool)), tableNames_(std::move(tableNames)), registry_(registry) {}

  AddressPool pool_;
  std::vector<std::pair<std::uint32_t, std::string_view>> tableNames_;  // by prefix, for the window's table
  const Registry* registry_;
};

}  // namespace macbatch
