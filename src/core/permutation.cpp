#include "core/permutation.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <utility>

namespace macbatch {
namespace {

// The finaliser of SplitMix64 after its first step: mixing z is mixFolded(z ^ (z >> 30)).
constexpr std::uint64_t mixFolded(std::uint64_t z) {
  z *= 0xBF58'476D'1CE4'E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D0'49BB'1331'11EBull;
  return z ^ (z >> 31);
}

// The finaliser of SplitMix64: a bijection on 64 bits with full avalanche.
constexpr std::uint64_t mix(std::uint64_t z) { return mixFolded(z ^ (z >> 30)); }

// A half of the network is below 2^30 (see largestDomain), so that (half ^ key) >> 30 is
// key >> 30: the first step of mixing half ^ key is half ^ foldedKey(key), one shift and one
// xor less for each block in each round.
constexpr std::uint64_t foldedKey(std::uint64_t key) { return key ^ (key >> 30); }

constexpr std::uint64_t goldenGamma = 0x9E37'79B9'7F4A'7C15ull;

// Below `bound` (at most exactShuffleLimit) from the next word of a SplitMix64
// stream, by multiply-and-reject on the word's upper half: no bias.
std::uint64_t drawBelow(std::uint64_t& stream, std::uint32_t bound) {
  const std::uint32_t threshold = (0u - bound) % bound;
  for (;;) {
    const std::uint64_t product = (mix(stream += goldenGamma) >> 32) * bound;
    if (static_cast<std::uint32_t>(product) >= threshold) return product >> 32;
  }
}

// The rounds over `count` blocks side by side, each held in registers from the first round to
// the last: their multiplies overlap, and nothing goes through memory between rounds. Six at a
// time took 30 % less time than every block of a step round by round through arrays.
struct Network {
  std::array<std::uint64_t, KeyedPermutation::rounds> foldedKeys;
  int lowBits;
  int highBits;

  Network(const std::array<std::uint64_t, KeyedPermutation::rounds>& roundKeys, int low, int high)
      : lowBits(low), highBits(high) {
    for (std::size_t round = 0; round < foldedKeys.size(); ++round) foldedKeys[round] = foldedKey(roundKeys[round]);
  }

  template <std::size_t count>
  void encrypt(std::uint64_t* blocks) const {
    const std::uint64_t lowMask = (std::uint64_t{1} << lowBits) - 1;
    // Even rounds write the high half's width, odd ones the low half's.
    const std::uint64_t writtenMasks[2] = {(std::uint64_t{1} << highBits) - 1, lowMask};
    std::uint64_t high[count];
    std::uint64_t low[count];
#pragma GCC unroll 8
    for (std::size_t i = 0; i < count; ++i) {
      high[i] = blocks[i] >> lowBits;
      low[i] = blocks[i] & lowMask;
    }
#pragma GCC unroll 8
    for (int round = 0; round < KeyedPermutation::rounds; ++round) {
      const std::uint64_t roundKey = foldedKeys[round];
      const std::uint64_t writtenMask = writtenMasks[round % 2];
#pragma GCC unroll 8
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t mixed = high[i] ^ (mixFolded(low[i] ^ roundKey) & writtenMask);
        high[i] = low[i];
        low[i] = mixed;
      }
    }
#pragma GCC unroll 8
    for (std::size_t i = 0; i < count; ++i) blocks[i] = (high[i] << lowBits) | low[i];
  }
};

}  // namespace

KeyedPermutation::KeyedPermutation(std::uint64_t domainSize, std::array<std::uint64_t, 4> key)
    : size_(domainSize) {
  assert(domainSize <= largestDomain && "a domain wider than the network's halves allow");
  // Each round key depends on the size and on every key word before it, so
  // that sizes and keys that differ give unrelated orders.
  std::uint64_t chain = mix(domainSize + goldenGamma);
  for (int round = 0; round < rounds; ++round) {
    chain = mix(chain ^ key[round % key.size()]) + goldenGamma * static_cast<std::uint64_t>(round + 1);
    roundKeys_[round] = mix(chain);
  }

  if (domainSize <= exactShuffleLimit) {
    shuffled_.resize(domainSize);
    for (std::uint64_t i = 0; i < domainSize; ++i) shuffled_[i] = static_cast<std::uint8_t>(i);
    std::uint64_t stream = roundKeys_[rounds - 1];
    for (std::uint64_t i = domainSize; i > 1; --i) {
      std::swap(shuffled_[i - 1], shuffled_[drawBelow(stream, static_cast<std::uint32_t>(i))]);
    }
    places_.resize(domainSize);
    for (std::uint64_t i = 0; i < domainSize; ++i) places_[shuffled_[i]] = static_cast<std::uint8_t>(i);
    return;
  }
  // The network spans the smallest power of two that holds the domain, so
  // that at least half of its values are inside and a walk takes fewer than
  // two steps on average; for an odd number of bits its halves differ by one.
  const int bits = std::bit_width(domainSize - 1);
  lowBits_ = (bits + 1) / 2;
  highBits_ = bits - lowBits_;
}

std::uint64_t KeyedPermutation::at(std::uint64_t index) const {
  assert(index < size_ && "a place beyond the permutation's domain");
  if (size_ <= exactShuffleLimit) return shuffled_[index];
  std::uint64_t value = encrypt(index);
  while (value >= size_) value = encrypt(value);
  return value;
}

// The walk forward from a place passes only values outside the domain before
// it lands on its value, so the walk back from the value, through the same
// cycle, lands first on that place.
std::uint64_t KeyedPermutation::placeOf(std::uint64_t value) const {
  assert(value < size_ && "a value beyond the permutation's domain");
  if (size_ <= exactShuffleLimit) return places_[value];
  std::uint64_t place = decrypt(value);
  while (place >= size_) place = decrypt(place);
  return place;
}

void KeyedPermutation::fill(std::uint64_t first, std::span<std::uint64_t> out, std::uint64_t step) const {
  assert(step > 0 && (out.empty() || (first < size_ && (out.size() - 1) <= (size_ - 1 - first) / step)) &&
         "places beyond the permutation's domain");
  if (size_ <= exactShuffleLimit) {
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = shuffled_[first + i * step];
    return;
  }
  // Up to `lanes` places walk side by side. After each step those that have
  // landed inside the domain drop out, and the next places take their lanes,
  // so that every step but the last few goes through the network with all of
  // them: a step of few lanes waits on its multiplies.
  std::array<std::uint64_t, lanes> walking;
  std::array<std::size_t, lanes> target;
  std::size_t started = 0;
  std::size_t busy = 0;
  for (;;) {
    for (; busy < lanes && started < out.size(); ++busy, ++started) {
      walking[busy] = first + started * step;
      target[busy] = started;
    }
    if (busy == 0) return;
    encryptAll(std::span(walking).first(busy));
    // Without branches, since a walk ends unpredictably: every value is
    // written to its place, and the last one written there is inside.
    std::size_t still = 0;
    for (std::size_t i = 0; i < busy; ++i) {
      const std::uint64_t value = walking[i];
      const std::size_t place = target[i];
      out[place] = value;
      walking[still] = value;
      target[still] = place;
      still += value >= size_ ? 1 : 0;
    }
    busy = still;
  }
}

// Each round replaces the half that it does not read with itself xor the
// mixed other half, and the halves trade places, so that after an even
// number of rounds each half has its own width again (the network of the
// format-preserving mode FF1 for halves of unequal width).
void KeyedPermutation::encryptAll(std::span<std::uint64_t> blocks) const {
  assert(blocks.size() <= lanes);
  const Network network{roundKeys_, lowBits_, highBits_};
  std::uint64_t* block = blocks.data();
  const std::uint64_t* const end = block + blocks.size();
  for (; end - block >= 6; block += 6) network.encrypt<6>(block);
  if (end - block >= 4) {
    network.encrypt<4>(block);
    block += 4;
  }
  for (; block != end; ++block) network.encrypt<1>(block);
}

std::uint64_t KeyedPermutation::encrypt(std::uint64_t block) const {
  std::uint64_t one = block;
  encryptAll(std::span(&one, 1));
  return one;
}

// Undoes encryptAll's rounds, last first: a round left (low, high ^ F(low)),
// so the old high is the new low xor F of the new high, in the width that
// round wrote.
std::uint64_t KeyedPermutation::decrypt(std::uint64_t block) const {
  std::uint64_t high = block >> lowBits_;
  std::uint64_t low = block & ((std::uint64_t{1} << lowBits_) - 1);
  for (int round = rounds - 1; round >= 0; --round) {
    const int writtenBits = round % 2 == 0 ? highBits_ : lowBits_;
    const std::uint64_t writtenMask = (std::uint64_t{1} << writtenBits) - 1;
    const std::uint64_t before = low ^ (mix(high ^ roundKeys_[round]) & writtenMask);
    low = high;
    high = before;
  }
  return (high << lowBits_) | low;
}

}  // namespace macbatch
