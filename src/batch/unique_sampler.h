#pragma once
// Draws pool indices for a batch: every index that is not excluded equally
// likely, each at most once unless duplicates are allowed. Time is linear in
// the count and memory does not grow with it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "batch/random_source.h"
#include "batch/shard.h"
#include "core/permutation.h"

namespace macbatch {

class UniqueSampler {
 public:
  // `excluded`: indices below poolSize, sorted, without repeats. Some index
  // must be left when count is not 0, and when the draws must be distinct the
  // caller keeps count within the shard's places among poolSize minus the
  // excluded ones. A shard other than the whole needs distinct draws.
  UniqueSampler(std::uint64_t poolSize, std::vector<std::uint64_t> excluded, std::uint64_t count,
                bool distinct, RandomSource& random, Shard shard = {});

  // One of the first `count` indices; more is a programming error.
  std::uint64_t next();
  // The next out.size() indices, the same as next() gives one by one.
  void nextEach(std::span<std::uint64_t> out);

 private:
  // Positions count the indices that are not excluded. Distinct ones are the
  // places 0, 1, 2, ... of a permutation of the positions keyed from the
  // random source (a shard's places, see shard.h); with duplicates allowed,
  // each position is drawn on its own.

  // The position-th index that is not excluded.
  std::uint64_t skipExcluded(std::uint64_t position) const;

  RandomSource& random_;
  std::uint64_t available_;
  std::uint64_t remaining_;                      // results not yet drawn
  std::vector<std::uint64_t> excludedLessRank_;  // excluded[i] - i: non-decreasing
  std::optional<KeyedPermutation> order_;        // when the draws are distinct
  std::uint64_t place_ = 0;
  std::uint64_t step_ = 1;
  // Distinct positions made a few hundred at a time, which the permutation
  // does several times faster than one by one.
  static constexpr std::size_t lookAhead = 256;
  std::array<std::uint64_t, lookAhead> ready_{};
  std::size_t readyCount_ = 0;
  std::size_t readyAt_ = 0;
};

}  // namespace macbatch
