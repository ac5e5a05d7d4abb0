#pragma once
// A random order over 0 .. size() - 1 chosen by a 256-bit key: at(i) for
// every i below size() gives every value below size() exactly once, with no
// memory of what has been handed out, so that a batch of any count holds only
// the key. The same key and size give the same order on every platform: plain
// 64-bit integer arithmetic, no floating point, nothing from the standard
// library's unspecified generators.
//
// How: a Feistel network over the smallest power of two that holds the
// domain (halves of equal width, or differing by one bit), walked in cycles
// back into it (a value that falls outside is encrypted again until it lands
// inside; since the network permutes the larger space, the walk ends, and it
// takes fewer than two steps on average). Eight rounds: a network of fewer than six can
// be told from a random permutation with fewer outputs than the domain holds,
// and eight keep a margin, as the format-preserving mode FF3-1 does. Each
// round's function is the finaliser of SplitMix64, a multiply-xorshift mixer
// in which every output bit depends on every input bit, applied to the half
// xor the round's 64-bit key: two multiplies a round, where SipHash would
// cost several times that for no gain in this use.
//
// Domains of at most exactShuffleLimit values are shuffled instead, once, by
// Fisher-Yates from the key (256 bytes at most): there the network's halves
// are at most four bits wide and its orders an uneven share of all orders.
//
// What it promises: a bijection for every key and size, and, for a key drawn
// at random, orders that no statistical test short of seeing most of a large
// domain tells from uniformly random ones. What it does not: it is not a
// cipher for keeping secrets (nobody has analysed it against an attacker, and
// its keys are derived by a plain mixer); and over a domain that is exactly a
// power of two the orders it gives are all even permutations, which the
// whole domain, and only the whole domain, can show.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace macbatch {

class KeyedPermutation {
 public:
  static constexpr int rounds = 8;
  static constexpr std::uint64_t exactShuffleLimit = 256;
  // Every MAC address and then some: the network's halves stay below 2^30, which its rounds rely on.
  static constexpr std::uint64_t largestDomain = std::uint64_t{1} << 60;

  // domainSize: at most largestDomain.
  KeyedPermutation(std::uint64_t domainSize, std::array<std::uint64_t, 4> key);

  std::uint64_t size() const { return size_; }
  // The value at place `index`, which must be below size().
  std::uint64_t at(std::uint64_t index) const;
  // The place whose value is `value` (below size()): at(placeOf(v)) == v. As
  // fast as at(): the network runs backwards and walks its cycles back.
  std::uint64_t placeOf(std::uint64_t value) const;
  // at(first), at(first + step), at(first + 2 * step), ... into `out`: the
  // same values as one at a time, several times faster, since the walks of
  // many places go side by side instead of waiting on each other's multiplies.
  void fill(std::uint64_t first, std::span<std::uint64_t> out, std::uint64_t step = 1) const;

 private:
  std::uint64_t encrypt(std::uint64_t block) const;
  std::uint64_t decrypt(std::uint64_t block) const;
  static constexpr std::size_t lanes = 32;
  // Every block of `blocks` (at most `lanes`) through the network once.
  void encryptAll(std::span<std::uint64_t> blocks) const;

  std::uint64_t size_;
  int highBits_ = 0;  // the network's halves: the high one is never the wider
  int lowBits_ = 1;
  std::array<std::uint64_t, rounds> roundKeys_{};
  std::vector<std::uint8_t> shuffled_;  // the order itself, for a domain within exactShuffleLimit
  std::vector<std::uint8_t> places_;    // and its inverse
};

}  // namespace macbatch
