#pragma once
// The addresses a batch is drawn from, numbered 0 to size() - 1: either every
// address of a set of blocks (registry prefixes of any length, 24-bit
// prefixes, ranges), in address order, or every locally administered unicast
// address.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/address_kind.h"
#include "core/mac_address.h"
#include "core/mac_block.h"

namespace macbatch {

// The block of every address that starts with the first `prefixBits` bits of `base`.
MacBlock prefixBlock(MacAddress base, int prefixBits);

class AddressPool {
 public:
  // The union of the blocks: an address that several blocks hold counts once,
  // so that every address of the union is drawn equally often.
  static AddressPool ofBlocks(std::vector<MacBlock> blocks);
  // The union of the 24-bit prefixes and the blocks.
  static AddressPool ofPrefixes(std::vector<std::uint32_t> prefixes, std::vector<MacBlock> blocks = {});
  // First octet with the locally administered bit (0x02) set and the group bit (0x01) clear; with
  // a quadrant, also its two bits (0x0C) as IEEE 802c sets them.
  static AddressPool locallyAdministered(std::optional<SlapQuadrant> quadrant = std::nullopt);

  std::uint64_t size() const { return size_; }
  MacAddress addressAt(std::uint64_t index) const;
  // Each index of `indices` replaced by its address.
  void toAddresses(std::span<std::uint64_t> indices) const;
  std::optional<std::uint64_t> indexOf(MacAddress address) const;

  bool isLocal() const { return local_; }

 private:
  AddressPool(std::vector<MacBlock> ranges, bool local, std::optional<SlapQuadrant> quadrant = std::nullopt);

  std::vector<MacBlock> ranges_;            // by first address, apart
  std::vector<std::uint64_t> rangeStarts_;  // the index of each range's first address
  std::uint64_t size_ = 0;
  // When every range holds 2^sameSizeBits addresses (the window's table, a
  // list of prefixes), an index finds its range by a shift instead of a search.
  int sameSizeBits_ = -1;
  bool local_;
  std::optional<SlapQuadrant> quadrant_;  // of a local pool
};

}  // namespace macbatch
