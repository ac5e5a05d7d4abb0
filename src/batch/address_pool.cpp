#include "batch/address_pool.h"

#include <algorithm>
#include <bit>

namespace macbatch {
namespace {

constexpr int addressBits = 48;
constexpr int ouiBits = 24;

// A local unicast address is its first octet's upper six bits and the 40 bits after it; of one
// quadrant, the upper four bits and the 40 after.
constexpr int localTailBits = 40;
constexpr std::uint64_t localTailMask = (1ull << localTailBits) - 1;
constexpr std::uint64_t localPoolSize = 1ull << (localTailBits + 6);
constexpr std::uint64_t quadrantPoolSize = 1ull << (localTailBits + 4);

}  // namespace

MacBlock prefixBlock(MacAddress base, int prefixBits) {
  prefixBits = std::clamp(prefixBits, 1, addressBits);
  const std::uint64_t tail = (std::uint64_t{1} << (addressBits - prefixBits)) - 1;
  const MacAddress first = base & macAddressMask & ~tail;
  return {first, first | tail};
}

AddressPool::AddressPool(std::vector<MacBlock> ranges, bool local, std::optional<SlapQuadrant> quadrant)
    : ranges_(std::move(ranges)), local_(local), quadrant_(quadrant) {
  if (local_) {
    size_ = quadrant_ ? quadrantPoolSize : localPoolSize;
    return;
  }
  rangeStarts_.reserve(ranges_.size());
  for (const MacBlock& range : ranges_) {
    rangeStarts_.push_back(size_);
    size_ += range.size();
  }
  const std::uint64_t first = ranges_.empty() ? 0 : ranges_.front().size();
  const bool same = std::all_of(ranges_.begin(), ranges_.end(),
                                [first](const MacBlock& range) { return range.size() == first; });
  if (!ranges_.empty() && same && std::has_single_bit(first)) sameSizeBits_ = std::countr_zero(first);
}

AddressPool AddressPool::ofBlocks(std::vector<MacBlock> blocks) {
  std::sort(blocks.begin(), blocks.end(), [](const MacBlock& a, const MacBlock& b) {
    return a.first != b.first ? a.first < b.first : a.last > b.last;
  });
  // Overlapping blocks merge; blocks that merely meet stay apart, so that a
  // list of prefixes keeps one range a prefix.
  std::vector<MacBlock> ranges;
  for (const MacBlock& block : blocks) {
    if (!ranges.empty() && block.first <= ranges.back().last) {
      ranges.back().last = std::max(ranges.back().last, block.last);
      continue;
    }
    ranges.push_back(block);
  }
  return AddressPool(std::move(ranges), false);
}

AddressPool AddressPool::ofPrefixes(std::vector<std::uint32_t> prefixes, std::vector<MacBlock> blocks) {
  blocks.reserve(blocks.size() + prefixes.size());
  for (const std::uint32_t prefix : prefixes) {
    blocks.push_back(prefixBlock(static_cast<MacAddress>(prefix) << ouiBits, ouiBits));
  }
  return ofBlocks(std::move(blocks));
}

AddressPool AddressPool::locallyAdministered(std::optional<SlapQuadrant> quadrant) {
  return AddressPool({}, true, quadrant);
}

MacAddress AddressPool::addressAt(std::uint64_t index) const {
  if (local_) {
    const std::uint64_t firstOctet = quadrant_
                                         ? ((index >> localTailBits) << 4) | slapOctetBits(*quadrant_) | 0x02
                                         : ((index >> localTailBits) << 2) | 0x02;
    return (firstOctet << localTailBits) | (index & localTailMask);
  }
  if (sameSizeBits_ >= 0) {
    return ranges_[index >> sameSizeBits_].first + (index & ((std::uint64_t{1} << sameSizeBits_) - 1));
  }
  const auto range = static_cast<std::size_t>(
      std::upper_bound(rangeStarts_.begin(), rangeStarts_.end(), index) - rangeStarts_.begin() - 1);
  return ranges_[range].first + (index - rangeStarts_[range]);
}

void AddressPool::toAddresses(std::span<std::uint64_t> indices) const {
  if (sameSizeBits_ >= 0 && !local_) {
    const std::uint64_t offsetMask = (std::uint64_t{1} << sameSizeBits_) - 1;
    for (std::uint64_t& index : indices) index = ranges_[index >> sameSizeBits_].first + (index & offsetMask);
    return;
  }
  for (std::uint64_t& index : indices) index = addressAt(index);
}

std::optional<std::uint64_t> AddressPool::indexOf(MacAddress address) const {
  address &= macAddressMask;
  if (local_) {
    if (!isLocallyAdministered(address) || isMulticast(address)) return std::nullopt;
    if (!quadrant_) return ((address >> (localTailBits + 2)) << localTailBits) | (address & localTailMask);
    if (slapQuadrant(address) != *quadrant_) return std::nullopt;
    return ((address >> (localTailBits + 4)) << localTailBits) | (address & localTailMask);
  }
  const auto after =
      std::upper_bound(ranges_.begin(), ranges_.end(), address,
                       [](MacAddress value, const MacBlock& range) { return value < range.first; });
  if (after == ranges_.begin() || !(after - 1)->contains(address)) return std::nullopt;
  const auto range = static_cast<std::size_t>(after - ranges_.begin() - 1);
  return rangeStarts_[range] + (address - ranges_[range].first);
}

}  // namespace macbatch
