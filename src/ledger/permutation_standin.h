#pragma once
// TEMPORARY STAND-IN for core/permutation.h, which is being written elsewhere: the same interface,
// so the ledger builds against it now. Delete this file and include core/permutation.h once it is
// on the main branch. A balanced Feistel network over the smallest even number of bits that holds
// the domain, walking the cycle until it lands inside; a bijection of [0, size).

#include <array>
#include <cstdint>

namespace macbatch {

class KeyedPermutation {
 public:
  KeyedPermutation(std::uint64_t domainSize, std::array<std::uint64_t, 4> key)
      : size_(domainSize), key_(key) {
    while ((std::uint64_t{1} << (2 * halfBits_)) < size_ && halfBits_ < 32) ++halfBits_;
  }
  std::uint64_t size() const { return size_; }
  std::uint64_t at(std::uint64_t index) const {
    std::uint64_t value = index;
    do value = encrypt(value);
    while (value >= size_);
    return value;
  }

 private:
  std::uint64_t encrypt(std::uint64_t value) const {
    const std::uint64_t mask = (std::uint64_t{1} << halfBits_) - 1;
    std::uint64_t left = (value >> halfBits_) & mask, right = value & mask;
    for (int round = 0; round < 4; ++round) {
      std::uint64_t mixed = (right + key_[round]) * 0x9E3779B97F4A7C15ull;
      mixed ^= mixed >> 29;
      const std::uint64_t next = left ^ (mixed & mask);
      left = right;
      right = next;
    }
    return (left << halfBits_) | right;
  }

  std::uint64_t size_;
  std::array<std::uint64_t, 4> key_;
  int halfBits_ = 1;
};

}  // namespace macbatch
