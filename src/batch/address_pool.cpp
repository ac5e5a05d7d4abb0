#include "batch/address_pool.h"

#include <algorithm>

namespace macbatch {
namespace {

constexpr int addressBits = 48;
constexpr int ouiBits = 24;

// A local unicast address is its first octet's upper six bits and the 40 bits after it.
constexpr int localTailBits = 40;
constexpr std::uint64_t localTailMask = (1ull << localTailBits) - 1;
constexpr std::uint64_t localPoolSize = 1ull << (localTailBits + 6);

constexpr std::uint64_t blockSize(std::uint8_t prefixBits) { return 1ull << (addressBits - prefixBits); }

}  // namespace

AddressPool::AddressPool(std::vector<Placed> blocks, bool local) : blocks_(std::move(blocks)), local_(local) {
  if (local_) {
    size_ = localPoolSize;
    return;
  }
  sameBits_ = blocks_.empty() ? 0 : blocks_.front().prefixBits;
  for (Placed& block : blocks_) {
    block.firstIndex = size_;
    size_ += blockSize(block.prefixBits);
    if (block.prefixBits != sameBits_) sameBits_ = 0;
  }
}

AddressPool AddressPool::ofPrefixes(std::vector<std::uint32_t> prefixes) {
  std::vector<AddressBlock> blocks;
  blocks.reserve(prefixes.size());
  for (const std::uint32_t prefix : prefixes) {
    blocks.push_back({(static_cast<MacAddress>(prefix) << ouiBits) & macAddressMask, ouiBits});
  }
  return ofBlocks(std::move(blocks));
}

AddressPool AddressPool::ofBlocks(std::vector<AddressBlock> blocks) {
  for (AddressBlock& block : blocks) {
    block.prefixBits = std::clamp<std::uint8_t>(block.prefixBits, 1, addressBits);
    block.base &= macAddressMask & ~(blockSize(block.prefixBits) - 1);
  }
  std::sort(blocks.begin(), blocks.end(), [](const AddressBlock& a, const AddressBlock& b) {
    return a.base != b.base ? a.base < b.base : a.prefixBits < b.prefixBits;
  });
  // Aligned blocks either nest or are apart; in this order one that nests follows its holder.
  std::vector<Placed> kept;
  for (const AddressBlock& block : blocks) {
    if (!kept.empty() && block.base < kept.back().base + blockSize(kept.back().prefixBits)) continue;
    kept.push_back({block.base, block.prefixBits, 0});
  }
  return AddressPool(std::move(kept), false);
}

AddressPool AddressPool::locallyAdministered() { return AddressPool({}, true); }

std::uint64_t AddressPool::size() const { return size_; }

MacAddress AddressPool::addressAt(std::uint64_t index) const {
  if (local_) {
    const std::uint64_t firstOctet = ((index >> localTailBits) << 2) | 0x02;
    return (firstOctet << localTailBits) | (index & localTailMask);
  }
  if (sameBits_ != 0) {
    const int tailBits = addressBits - sameBits_;
    return blocks_[index >> tailBits].base | (index & (blockSize(sameBits_) - 1));
  }
  const auto after =
      std::upper_bound(blocks_.begin(), blocks_.end(), index,
                       [](std::uint64_t value, const Placed& block) { return value < block.firstIndex; });
  const Placed& block = *(after - 1);
  return block.base | (index - block.firstIndex);
}

std::optional<std::uint64_t> AddressPool::indexOf(MacAddress address) const {
  address &= macAddressMask;
  if (local_) {
    if (!isLocallyAdministered(address) || isMulticast(address)) return std::nullopt;
    return ((address >> (localTailBits + 2)) << localTailBits) | (address & localTailMask);
  }
  const auto after =
      std::upper_bound(blocks_.begin(), blocks_.end(), address,
                       [](MacAddress value, const Placed& block) { return value < block.base; });
  if (after == blocks_.begin()) return std::nullopt;
  const Placed& block = *(after - 1);
  const std::uint64_t offset = address - block.base;
  if (offset >= blockSize(block.prefixBits)) return std::nullopt;
  return block.firstIndex + offset;
}

}  // namespace macbatch
