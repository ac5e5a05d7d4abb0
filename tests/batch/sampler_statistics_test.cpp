// The distinct draws of a batch against what uniformly random distinct draws
// from the pool would give, a million draws each, over a pool that is a power
// of two (one prefix), one just above a power of two (where the permutation
// walks back into its domain most), and the window's table. Fixed seeds;
// each bound fails a correct sampler about once in a million seeds.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "batch/address_source.h"
#include "batch/seeded_random.h"
#include "batch/unique_sampler.h"
#include "support/chi_square.h"

namespace macbatch {
namespace {

using testing::chiSquare;
using testing::chiSquareBounds;

constexpr std::uint64_t draws = 1'000'000;

struct Drawn {
  AddressPool pool;
  std::vector<std::uint32_t> prefixes;  // the pools here are whole 24-bit prefixes
  std::vector<std::uint64_t> indices;
};

Drawn drawFrom(AddressPool pool, std::uint64_t seed) {
  SeededRandom random(seed);
  UniqueSampler sampler(pool.size(), {}, draws, true, random);
  std::vector<std::uint64_t> indices(draws);
  for (std::uint64_t& index : indices) index = sampler.next();
  std::vector<std::uint32_t> prefixes;
  for (std::uint64_t first = 0; first < pool.size(); first += std::uint64_t{1} << 24) {
    prefixes.push_back(static_cast<std::uint32_t>(pool.addressAt(first) >> 24));
  }
  return {std::move(pool), std::move(prefixes), std::move(indices)};
}

std::vector<std::uint32_t> seventeenPrefixes() {
  std::vector<std::uint32_t> prefixes;
  for (std::uint32_t i = 0; i < 17; ++i) prefixes.push_back(0x00'10'00 + i * 0x0101);
  return prefixes;
}

// Drawing without putting back narrows every count's spread by this much.
double finitePool(const Drawn& d) {
  const double size = static_cast<double>(d.pool.size());
  return (size - static_cast<double>(d.indices.size())) / (size - 1);
}

void expectWithin(double statistic, double cells, const char* what) {
  const auto bounds = chiSquareBounds(cells - 1);
  EXPECT_GT(statistic, bounds.low) << what;
  EXPECT_LT(statistic, bounds.high) << what;
}

void expectEachOctetAsOften(const Drawn& d) {
  for (int octet = 0; octet < 6; ++octet) {
    const int shift = 40 - 8 * octet;
    std::vector<double> counts(256, 0.0), expected(256, 0.0);
    for (const std::uint64_t index : d.indices) ++counts[(d.pool.addressAt(index) >> shift) & 0xFF];
    // The last three octets run over every value; the first three are each prefix's.
    for (const std::uint32_t prefix : d.prefixes) {
      for (int value = 0; value < 256; ++value) {
        const int at = octet < 3 ? static_cast<int>((prefix >> (16 - 8 * octet)) & 0xFF) : value;
        expected[at] += static_cast<double>(draws) / d.prefixes.size() / 256;
      }
    }
    double cells = 0;
    for (int value = 0; value < 256; ++value) {
      if (expected[value] > 0) {
        ++cells;
      } else {
        EXPECT_EQ(counts[value], 0.0) << "octet " << octet << " value " << value;
      }
    }
    if (cells < 2) continue;  // the one prefix's octet: nothing to compare
    expectWithin(chiSquare(counts, expected) / finitePool(d), cells, "octet");
  }
}

void expectPositionsEvenlySpread(const Drawn& d) {
  constexpr std::uint64_t buckets = 1024;
  std::vector<double> counts(buckets, 0.0);
  for (const std::uint64_t index : d.indices) ++counts[index / (d.pool.size() / buckets)];
  const std::vector<double> expected(buckets, static_cast<double>(draws) / buckets);
  expectWithin(chiSquare(counts, expected) / finitePool(d), buckets, "positions");
}

// Consecutive draws: their positions, in pairs, over a grid of 32 by 32
// buckets, and the correlation of each with the next.
void expectConsecutiveDrawsIndependent(const Drawn& d) {
  constexpr std::uint64_t side = 32;
  const std::uint64_t width = d.pool.size() / side;
  std::vector<double> counts(side * side, 0.0);
  for (std::size_t i = 0; i + 1 < d.indices.size(); i += 2) {
    ++counts[d.indices[i] / width * side + d.indices[i + 1] / width];
  }
  const std::vector<double> expected(side * side, static_cast<double>(draws / 2) / (side * side));
  expectWithin(chiSquare(counts, expected) / finitePool(d), side * side, "pairs");

  // Positions as uniform values in [-1/2, 1/2): each product has variance 1/144.
  double sum = 0;
  const auto centred = [&](std::uint64_t index) {
    return static_cast<double>(index) / static_cast<double>(d.pool.size()) - 0.5;
  };
  for (std::size_t i = 0; i + 1 < d.indices.size(); ++i)
    sum += centred(d.indices[i]) * centred(d.indices[i + 1]);
  const double z = sum / std::sqrt((d.indices.size() - 1) / 144.0);
  EXPECT_LT(std::abs(z), 4.892);
}

// One test a pool, so that each pool is drawn once.
class SamplerStatistics : public ::testing::TestWithParam<int> {};

TEST_P(SamplerStatistics, LikeUniformDistinctDraws) {
  const Drawn d = GetParam() == 0   ? drawFrom(AddressPool::ofPrefixes({0x00'11'22}), 1)
                  : GetParam() == 1 ? drawFrom(AddressPool::ofPrefixes(seventeenPrefixes()), 2)
                                    : drawFrom(AddressSource::windowTable().pool(), 3);
  expectEachOctetAsOften(d);
  expectPositionsEvenlySpread(d);
  expectConsecutiveDrawsIndependent(d);
}

std::string poolName(const ::testing::TestParamInfo<int>& info) {
  const char* const names[] = {"OnePrefix", "SeventeenPrefixes", "WindowTable"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Pools, SamplerStatistics, ::testing::Values(0, 1, 2), poolName);

}  // namespace
}  // namespace macbatch
