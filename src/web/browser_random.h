#pragma once
// Random words from the browser's cryptographic generator
// (crypto.getRandomValues), taken 256 bytes at a time.

#include <array>
#include <cstddef>
#include <cstdint>

#include "batch/random_source.h"

namespace macbatch {

class BrowserRandom final : public RandomSource {
 public:
  std::uint64_t next() override;

 private:
  std::array<std::uint64_t, 32> words_{};
  std::size_t used_ = words_.size();
};

}  // namespace macbatch
