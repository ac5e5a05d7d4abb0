#include "batch/address_pool.h"

#include <algorithm>

namespace macbatch {
namespace {

constexpr int suffixBits = 24;
constexpr std::uint64_t suffixMask = (1ull << suffixBits) - 1;

// A local unicast address is its first octet's upper six bits and the 40 bits after it.
constexpr int localTailBits = 40;
constexpr std::uint64_t localTailMask = (1ull << localTailBits) - 1;
constexpr std::uint64_t localPoolSize = 1ull << (localTailBits + 6);

}  // namespace

AddressPool AddressPool::ofPrefixes(std::vector<std::uint32_t> prefixes, std::vector<MacBlock> blocks) {
  for (std::uint32_t& prefix : prefixes) prefix &= suffixMask;
  std::sort(prefixes.begin(), prefixes.end());
  prefixes.erase(std::unique(prefixes.begin(), prefixes.end()), prefixes.end());
  AddressPool pool(prefixes, false);
  if (blocks.empty()) return pool;
  // Prefixes alone keep the shift-and-mask numbering; with blocks, every part becomes a range.
  for (const std::uint32_t prefix : prefixes) {
    const MacAddress first = static_cast<MacAddress>(prefix) << suffixBits;
    blocks.push_back({first, first | suffixMask});
  }
  std::sort(blocks.begin(), blocks.end(),
            [](const MacBlock& a, const MacBlock& b) { return a.first < b.first; });
  std::uint64_t start = 0;
  for (const MacBlock& block : blocks) {
    if (!pool.ranges_.empty() && block.first <= pool.ranges_.back().last + 1) {
      MacBlock& merged = pool.ranges_.back();
      if (block.last > merged.last) {
        start += block.last - merged.last;
        merged.last = block.last;
      }
      continue;
    }
    pool.ranges_.push_back(block);
    pool.rangeStarts_.push_back(start);
    start += block.size();
  }
  return pool;
}

AddressPool AddressPool::locallyAdministered() { return AddressPool({}, true); }

std::uint64_t AddressPool::size() const {
  if (local_) return localPoolSize;
  if (!ranges_.empty()) return rangeStarts_.back() + ranges_.back().size();
  return static_cast<std::uint64_t>(prefixes_.size()) << suffixBits;
}

MacAddress AddressPool::addressAt(std::uint64_t index) const {
  if (local_) {
    const std::uint64_t firstOctet = ((index >> localTailBits) << 2) | 0x02;
    return (firstOctet << localTailBits) | (index & localTailMask);
  }
  if (!ranges_.empty()) {
    const std::size_t range =
        static_cast<std::size_t>(std::upper_bound(rangeStarts_.begin(), rangeStarts_.end(), index) -
                                 rangeStarts_.begin()) -
        1;
    return ranges_[range].first + (index - rangeStarts_[range]);
  }
  return (static_cast<MacAddress>(prefixes_[index >> suffixBits]) << suffixBits) | (index & suffixMask);
}

std::optional<std::uint64_t> AddressPool::indexOf(MacAddress address) const {
  address &= macAddressMask;
  if (local_) {
    if (!isLocallyAdministered(address) || isMulticast(address)) return std::nullopt;
    return ((address >> (localTailBits + 2)) << localTailBits) | (address & localTailMask);
  }
  if (!ranges_.empty()) {
    const auto after = std::upper_bound(ranges_.begin(), ranges_.end(), address,
                                        [](MacAddress a, const MacBlock& block) { return a < block.first; });
    if (after == ranges_.begin() || !(after - 1)->contains(address)) return std::nullopt;
    const std::size_t range = static_cast<std::size_t>(after - ranges_.begin()) - 1;
    return rangeStarts_[range] + (address - ranges_[range].first);
  }
  const auto prefix = static_cast<std::uint32_t>(address >> suffixBits);
  const auto found = std::lower_bound(prefixes_.begin(), prefixes_.end(), prefix);
  if (found == prefixes_.end() || *found != prefix) return std::nullopt;
  return (static_cast<std::uint64_t>(found - prefixes_.begin()) << suffixBits) | (address & suffixMask);
}

}  // namespace macbatch
