#pragma once
// One of N parallel jobs' part of a seeded batch. Shard K of N takes the
// places K-1, K-1+N, K-1+2N, ... of the permutation that the unsharded batch
// walks from place 0 on; the excluded addresses are skipped in that order the
// same way for every shard. So N jobs with the same seed and options, each
// asking for C addresses, get pairwise disjoint batches whose union is the
// unsharded batch's first N*C addresses, with nothing shared but the seed.
// Only a seed makes two jobs walk the same permutation, and only distinct
// draws walk one at all: a shard needs both.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace macbatch {

struct Shard {
  std::uint64_t number = 1;  // K, from 1
  std::uint64_t of = 1;      // N

  // The first place of the permutation this shard takes, and every step-th after it.
  std::uint64_t firstPlace() const { return number - 1; }
  std::uint64_t step() const { return of; }
  // How many of the first `available` places are this shard's.
  std::uint64_t placesWithin(std::uint64_t available) const {
    return available < number ? 0 : (available - number) / of + 1;
  }
  bool whole() const { return of == 1; }
  // "K/N", as --shard takes it.
  std::string text() const;
};

// "K/N" with 1 <= K <= N, both decimal; nothing otherwise.
std::optional<Shard> parseShard(std::string_view text);
// Why `text` is not a shard, for the message of a front that could not parse it.
std::string notAShardMessage(std::string_view text);
// Why a shard cannot be taken of a batch drawn this way, if it cannot.
std::optional<std::string> shardProblem(bool seeded, bool distinct);

}  // namespace macbatch
