#pragma once
// The addresses a batch is drawn from, numbered 0 to size() - 1: either every
// address of a set of registry blocks (24, 28 or 36 bits of prefix), or every
// locally administered unicast address.

#include <cstdint>
#include <optional>
#include <vector>

#include "core/mac_address.h"

namespace macbatch {

struct AddressBlock {
  MacAddress base;          // the prefix followed by zero bits
  std::uint8_t prefixBits;  // 1 to 48
};

class AddressPool {
 public:
  // Repeated prefixes count once.
  static AddressPool ofPrefixes(std::vector<std::uint32_t> prefixes);
  // The union of the blocks: a block inside another one adds nothing, so that every address of the
  // union is drawn equally often.
  static AddressPool ofBlocks(std::vector<AddressBlock> blocks);
  // First octet with the locally administered bit (0x02) set and the group bit (0x01) clear.
  static AddressPool locallyAdministered();

  std::uint64_t size() const;
  MacAddress addressAt(std::uint64_t index) const;
  std::optional<std::uint64_t> indexOf(MacAddress address) const;

  bool isLocal() const { return local_; }

 private:
  struct Placed {
    MacAddress base;
    std::uint8_t prefixBits;
    std::uint64_t firstIndex;
  };

  AddressPool(std::vector<Placed> blocks, bool local);

  std::vector<Placed> blocks_;  // by base, disjoint
  std::uint64_t size_ = 0;
  std::uint8_t sameBits_ = 0;  // when every block has this length, an index finds its block directly
  bool local_;
};

}  // namespace macbatch
