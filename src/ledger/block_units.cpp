#include "ledger/block_units.h"

namespace macbatch::ledger {

BlockUnits::BlockUnits(std::int64_t id, const MacBlock& block, const LedgerSetup& setup)
    : id_(id), block_(block), step_(setup.step) {
  firstBase_ = (block.first + step_ - 1) / step_ * step_;
  const MacAddress end = (block.last + 1) / step_ * step_;  // past the last whole unit
  unitCount_ = end > firstBase_ ? (end - firstBase_) / step_ : 0;
  if (setup.order == Order::random) {
    // Each block its own order, so that two blocks of one ledger do not walk in step.
    std::array<std::uint64_t, 4> key = setup.key;
    key[3] ^= static_cast<std::uint64_t>(id) * 0x9E3779B97F4A7C15ull;
    permutation_.emplace(unitCount_, key);
  }
}

std::optional<std::uint64_t> BlockUnits::unitIndexOf(MacAddress address) const {
  if (address < firstBase_) return std::nullopt;
  const std::uint64_t index = (address - firstBase_) / step_;
  if (index >= unitCount_) return std::nullopt;
  return index;
}

std::optional<std::uint64_t> BlockUnits::positionOf(std::uint64_t unitIndex, std::uint64_t limit) const {
  if (unitIndex >= unitCount_) return std::nullopt;
  const std::uint64_t position = permutation_ ? permutation_->placeOf(unitIndex) : unitIndex;
  if (position < limit) return position;
  return std::nullopt;
}

}  // namespace macbatch::ledger
