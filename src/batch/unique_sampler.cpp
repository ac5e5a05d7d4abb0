#include "batch/unique_sampler.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace macbatch {
namespace {

std::array<std::uint64_t, 4> keyFrom(RandomSource& random) {
  std::array<std::uint64_t, 4> key;
  for (std::uint64_t& word : key) word = random.next();
  return key;
}

}  // namespace

UniqueSampler::UniqueSampler(std::uint64_t poolSize, std::vector<std::uint64_t> excluded, std::uint64_t count,
                             bool distinct, RandomSource& random, Shard shard)
    : random_(random),
      available_(poolSize - excluded.size()),
      remaining_(count),
      place_(shard.firstPlace()),
      step_(shard.step()) {
  assert((count == 0 || available_ > 0) && "a draw from a pool with nothing left");
  assert((!distinct || count <= shard.placesWithin(available_)) &&
         "more distinct addresses asked for than the shard holds");
  assert((distinct || shard.whole()) && "a shard of draws that may repeat");
  for (std::size_t i = 0; i < excluded.size(); ++i) excluded[i] -= i;
  excludedLessRank_ = std::move(excluded);
  if (distinct) order_.emplace(available_, keyFrom(random_));
}

std::uint64_t UniqueSampler::next() {
  assert((remaining_ > 0 || readyAt_ < readyCount_) && "more draws than the batch's count");
  if (!order_) {
    --remaining_;
    return skipExcluded(drawBelow(random_, available_));
  }
  if (readyAt_ == readyCount_) {
    // Never past the count: a permutation's later places cost as much as any.
    readyCount_ = static_cast<std::size_t>(std::min<std::uint64_t>(lookAhead, remaining_));
    order_->fill(place_, std::span(ready_).first(readyCount_), step_);
    place_ += readyCount_ * step_;
    remaining_ -= readyCount_;
    readyAt_ = 0;
  }
  return skipExcluded(ready_[readyAt_++]);
}

void UniqueSampler::nextEach(std::span<std::uint64_t> out) {
  for (std::size_t i = 0; i < out.size();) {
    if (!order_ || readyAt_ == readyCount_) {
      out[i++] = next();
      continue;
    }
    const std::size_t taken = std::min(readyCount_ - readyAt_, out.size() - i);
    const std::span<const std::uint64_t> ready = std::span(ready_).subspan(readyAt_, taken);
    if (excludedLessRank_.empty()) {
      std::copy(ready.begin(), ready.end(), out.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      std::transform(ready.begin(), ready.end(), out.begin() + static_cast<std::ptrdiff_t>(i),
                     [this](std::uint64_t position) { return skipExcluded(position); });
    }
    readyAt_ += taken;
    i += taken;
  }
}

std::uint64_t UniqueSampler::skipExcluded(std::uint64_t position) const {
  // excluded[i] - i counts the free indices below excluded[i]; every excluded
  // index with at most `position` free ones below it lies before the answer.
  const auto passed = std::upper_bound(excludedLessRank_.begin(), excludedLessRank_.end(), position);
  return position + static_cast<std::uint64_t>(passed - excludedLessRank_.begin());
}

}  // namespace macbatch
