#pragma once
// The units of one block of a ledger and the order in which they are handed out. A unit is `step`
// consecutive addresses whose first is a multiple of `step`; position p of the order is the p-th
// unit handed out, so a cursor of positions is all a block needs to remember.

#include <array>
#include <cstdint>
#include <optional>

#include "core/mac_block.h"
#include "ledger/ledger.h"
#include "core/permutation.h"

namespace macbatch::ledger {

class BlockUnits {
 public:
  BlockUnits(std::int64_t id, const MacBlock& block, const LedgerSetup& setup);

  std::int64_t id() const { return id_; }
  const MacBlock& block() const { return block_; }
  std::uint64_t unitCount() const { return unitCount_; }
  std::uint64_t step() const { return step_; }

  MacAddress baseAt(std::uint64_t position) const { return firstBase_ + unitIndexAt(position) * step_; }
  // The unit's index in address order, if the address lies in one of the block's units.
  std::optional<std::uint64_t> unitIndexOf(MacAddress address) const;
  // The position below `limit` that hands out the unit, if any: the random order has no inverse,
  // so it walks the positions handed out so far.
  std::optional<std::uint64_t> positionOf(std::uint64_t unitIndex, std::uint64_t limit) const;

 private:
  std::uint64_t unitIndexAt(std::uint64_t position) const {
    return permutation_ ? permutation_->at(position) : position;
  }

  std::int64_t id_;
  MacBlock block_;
  std::uint64_t step_;
  MacAddress firstBase_;
  std::uint64_t unitCount_;
  std::optional<KeyedPermutation> permutation_;
};

}  // namespace macbatch::ledger
