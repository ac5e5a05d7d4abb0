#include "check/first_places.h"

#include <gtest/gtest.h>

namespace macbatch {
namespace {

// Enough addresses to make the table grow many times, spread as addresses are (close together
// within a prefix): each keeps its first place through every growth.
TEST(FirstPlaces, KeepsEachFirstPlaceThroughGrowth) {
  FirstPlaces places;
  constexpr std::uint64_t count = 200000;
  for (std::uint64_t i = 0; i < count; ++i) {
    const MacAddress address = (i % 3 == 0 ? 0x001B21000000 : 0xFFFFFF000000) + i;
    EXPECT_EQ(places.seen(address, Place{static_cast<std::uint32_t>(i % 7), i + 1}), std::nullopt);
  }
  EXPECT_EQ(places.size(), count);
  for (std::uint64_t i = 0; i < count; i += 997) {
    const MacAddress address = (i % 3 == 0 ? 0x001B21000000 : 0xFFFFFF000000) + i;
    EXPECT_EQ(places.seen(address, Place{99, 1}), (Place{static_cast<std::uint32_t>(i % 7), i + 1}));
  }
  EXPECT_EQ(places.size(), count);
}

TEST(FirstPlaces, TheAllZeroAndBroadcastAddressesAreAddressesToo) {
  FirstPlaces places;
  EXPECT_EQ(places.seen(0, Place{0, 1}), std::nullopt);
  EXPECT_EQ(places.seen(macAddressMask, Place{0, 2}), std::nullopt);
  EXPECT_EQ(places.seen(0, Place{1, 3}), (Place{0, 1}));
  EXPECT_EQ(places.seen(macAddressMask, Place{1, 4}), (Place{0, 2}));
}

}  // namespace
}  // namespace macbatch
