#include "core/permutation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "support/chi_square.h"

namespace macbatch {
namespace {

using testing::chiSquare;
using testing::chiSquareBounds;

// Keys for the tests, one after another from a fixed start.
class Keys {
 public:
  std::array<std::uint64_t, 4> next() {
    std::array<std::uint64_t, 4> key;
    for (std::uint64_t& word : key) {
      std::uint64_t z = (state_ += 0x9E37'79B9'7F4A'7C15ull);
      z = (z ^ (z >> 30)) * 0xBF58'476D'1CE4'E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D0'49BB'1331'11EBull;
      word = z ^ (z >> 31);
    }
    return key;
  }

 private:
  std::uint64_t state_ = 12345;
};

std::vector<std::uint64_t> wholeOrder(const KeyedPermutation& permutation) {
  std::vector<std::uint64_t> order(permutation.size());
  permutation.fill(0, order);
  return order;
}

// Either side of the exact shuffle's limit, either side of powers of two and
// of four (where the walk back into the domain is longest), and a size whose
// network has halves of different widths than its bits suggest.
TEST(KeyedPermutation, EveryPlaceGivesEveryValueOnce) {
  Keys keys;
  for (const std::uint64_t size :
       {1u, 2u, 3u, 5u, 255u, 256u, 257u, 300u, 1024u, 1025u, 4096u, 4097u, 65539u}) {
    for (int k = 0; k < 2; ++k) {
      const KeyedPermutation permutation(size, keys.next());
      ASSERT_EQ(permutation.size(), size);
      std::vector<bool> seen(size, false);
      for (std::uint64_t place = 0; place < size; ++place) {
        const std::uint64_t value = permutation.at(place);
        ASSERT_LT(value, size) << size;
        ASSERT_FALSE(seen[value]) << size << " " << value;
        seen[value] = true;
      }
    }
  }
}

// The same sizes, and large ones, whose walks back are long or whose halves
// are of unequal width.
TEST(KeyedPermutation, PlaceOfUndoesAt) {
  Keys keys;
  for (const std::uint64_t size : {1ull, 2ull, 255ull, 256ull, 257ull, 300ull, 1025ull, 4096ull, 65539ull,
                                   (1ull << 24) + 1, 19'578'232'832ull, 1ull << 46, (1ull << 48) - 3}) {
    const KeyedPermutation permutation(size, keys.next());
    const std::uint64_t count = std::min<std::uint64_t>(size, 3000);
    for (const std::uint64_t first : {std::uint64_t{0}, size - count}) {
      for (std::uint64_t place = first; place < first + count; ++place) {
        ASSERT_EQ(permutation.placeOf(permutation.at(place)), place) << size;
        ASSERT_EQ(permutation.at(permutation.placeOf(place)), place) << size;
      }
    }
  }
}

TEST(KeyedPermutation, FillGivesWhatAtGives) {
  Keys keys;
  for (const std::uint64_t size : {200ull, 257ull, 5000ull, 19'578'232'832ull, 1ull << 46}) {
    const KeyedPermutation permutation(size, keys.next());
    const std::uint64_t count = std::min<std::uint64_t>(size, 1000);
    for (const std::uint64_t first : {std::uint64_t{0}, size - count, (size - count) / 3}) {
      std::vector<std::uint64_t> filled(count);
      permutation.fill(first, filled);
      for (std::uint64_t i = 0; i < count; ++i) ASSERT_EQ(filled[i], permutation.at(first + i)) << size;
    }
    // Every step-th place, up to the last place of the domain.
    for (const std::uint64_t step : {std::uint64_t{2}, std::uint64_t{7}, size / count}) {
      const std::uint64_t first = step - 1;
      std::vector<std::uint64_t> filled(std::min((size - 1 - first) / step + 1, count));
      permutation.fill(first, filled, step);
      for (std::uint64_t i = 0; i < filled.size(); ++i)
        ASSERT_EQ(filled[i], permutation.at(first + i * step)) << size << " step " << step;
    }
  }
}

// These values hold on every platform: the orders that a seed gives depend on them.
TEST(KeyedPermutation, SameKeyAndSizeGiveTheseValuesEverywhere) {
  struct Case {
    std::uint64_t size;
    std::vector<std::uint64_t> first;
  };
  const Case cases[] = {
      {100, {2, 77, 74, 1, 12, 31}},
      {300, {30, 87, 230, 198, 69, 293}},
      {1u << 24, {12411900, 13011286, 6388060, 13928593, 933898, 3423206}},
      {19'578'232'832ull, {18139413927, 233078665, 18855131400, 5218836056, 17800568432, 18208525614}},
  };
  for (const Case& c : cases) {
    const KeyedPermutation permutation(c.size, {1, 2, 3, 4});
    std::vector<std::uint64_t> first(c.first.size());
    permutation.fill(0, first);
    EXPECT_EQ(first, c.first) << c.size;
  }
}

TEST(KeyedPermutation, AnotherKeyWordOrSizeGivesAnotherOrder) {
  const std::vector<std::uint64_t> base = wholeOrder(KeyedPermutation(1000, {1, 2, 3, 4}));
  for (int word = 0; word < 4; ++word) {
    std::array<std::uint64_t, 4> key{1, 2, 3, 4};
    key[word] ^= 1;
    EXPECT_NE(wholeOrder(KeyedPermutation(1000, key)), base) << word;
  }
  std::vector<std::uint64_t> larger = wholeOrder(KeyedPermutation(1001, {1, 2, 3, 4}));
  std::erase(larger, 1000);
  EXPECT_NE(larger, base);
}

// A domain ordered whole many times, each time with a new key: every value
// takes every place about equally often, in the exact shuffle and in the
// network alike.
TEST(KeyedPermutation, EveryValueTakesEveryPlaceEquallyOften) {
  struct Case {
    std::uint64_t size;
    int orders;
  };
  for (const Case c : {Case{7, 70'000}, Case{300, 3'000}}) {
    Keys keys;
    std::vector<double> counts(c.size * c.size, 0.0);
    for (int o = 0; o < c.orders; ++o) {
      const std::vector<std::uint64_t> order = wholeOrder(KeyedPermutation(c.size, keys.next()));
      for (std::uint64_t place = 0; place < c.size; ++place) ++counts[place * c.size + order[place]];
    }
    const std::vector<double> expected(counts.size(), static_cast<double>(c.orders) / c.size);
    // Each order fills every row and every column once: (size - 1)^2 free cells.
    const auto bounds = chiSquareBounds(static_cast<double>((c.size - 1) * (c.size - 1)));
    const double statistic = chiSquare(counts, expected);
    EXPECT_GT(statistic, bounds.low) << c.size;
    EXPECT_LT(statistic, bounds.high) << c.size;
  }
}

// All 120 orders of five values equally likely.
TEST(KeyedPermutation, EveryOrderOfATinyDomainEquallyLikely) {
  Keys keys;
  std::map<std::vector<std::uint64_t>, double> seen;
  constexpr int orders = 120'000;
  for (int o = 0; o < orders; ++o) ++seen[wholeOrder(KeyedPermutation(5, keys.next()))];
  ASSERT_EQ(seen.size(), 120u);
  std::vector<double> counts;
  for (const auto& [order, count] : seen) counts.push_back(count);
  const std::vector<double> expected(counts.size(), orders / 120.0);
  const auto bounds = chiSquareBounds(119);
  EXPECT_GT(chiSquare(counts, expected), bounds.low);
  EXPECT_LT(chiSquare(counts, expected), bounds.high);
}

}  // namespace
}  // namespace macbatch
