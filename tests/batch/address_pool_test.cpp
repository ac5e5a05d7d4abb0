#include "batch/address_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace macbatch {
namespace {

TEST(AddressPool, PrefixBlocksInOrderOfPrefix) {
  const AddressPool pool = AddressPool::ofPrefixes({0x001122, 0x000C29, 0x001122});
  EXPECT_EQ(pool.size(), 2u << 24);
  struct Case {
    std::uint64_t index;
    MacAddress address;
  };
  const Case cases[] = {
      {0, 0x000C29'000000},
      {0xFFFFFF, 0x000C29'FFFFFF},
      {1u << 24, 0x001122'000000},
      {(2u << 24) - 1, 0x001122'FFFFFF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pool.addressAt(c.index), c.address) << c.index;
    EXPECT_EQ(pool.indexOf(c.address), c.index) << c.index;
  }
  EXPECT_EQ(pool.indexOf(0x001123'000000), std::nullopt);
  EXPECT_EQ(pool.indexOf(0x000000'000000), std::nullopt);
}

// An MA-L block, an MA-M block inside it (adding nothing) and two IAB-sized blocks.
TEST(AddressPool, BlocksOfEveryLengthWithoutCountingANestedOneTwice) {
  const AddressPool pool =
      AddressPool::ofBlocks({prefixBlock(0x70B3D5'000000, 24), prefixBlock(0x0050C2'124000, 36),
                             prefixBlock(0x70B3D5'A00000, 28), prefixBlock(0x0050C2'123000, 36)});
  EXPECT_EQ(pool.size(), (1u << 24) + 2 * (1u << 12));
  struct Case {
    std::uint64_t index;
    MacAddress address;
  };
  const Case cases[] = {
      {0, 0x0050C2'123000},
      {0xFFF, 0x0050C2'123FFF},
      {0x1000, 0x0050C2'124000},
      {0x2000, 0x70B3D5'000000},
      {0x2000 + 0xA00000, 0x70B3D5'A00000},
      {pool.size() - 1, 0x70B3D5'FFFFFF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pool.addressAt(c.index), c.address) << c.index;
    EXPECT_EQ(pool.indexOf(c.address), c.index) << c.index;
  }
  for (const MacAddress outside : {0x0050C2'122FFFull, 0x0050C2'125000ull, 0x70B3D6'000000ull, 0ull}) {
    EXPECT_EQ(pool.indexOf(outside), std::nullopt) << outside;
  }
}

TEST(AddressPool, BlocksBesidePrefixesEachAddressOnce) {
  // A 36-bit block, a range inside the prefix (counted once) and one that runs past its end.
  const AddressPool pool = AddressPool::ofPrefixes(
      {0x001122},
      {{0x70B3D5123000, 0x70B3D5123FFF}, {0x001122000010, 0x00112200001F}, {0x001122FFFFF0, 0x001123000007}});
  EXPECT_EQ(pool.size(), (1u << 24) + 8 + 4096);
  struct Case {
    std::uint64_t index;
    MacAddress address;
  };
  const Case cases[] = {
      {0, 0x001122'000000},
      {(1u << 24) - 1, 0x001122'FFFFFF},
      {1u << 24, 0x001123'000000},
      {(1u << 24) + 7, 0x001123'000007},
      {(1u << 24) + 8, 0x70B3D5'123000},
      {(1u << 24) + 8 + 4095, 0x70B3D5'123FFF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pool.addressAt(c.index), c.address) << c.index;
    EXPECT_EQ(pool.indexOf(c.address), c.index) << c.index;
  }
  for (const MacAddress outside :
       {0x001121'FFFFFFull, 0x001123'000008ull, 0x70B3D5'124000ull, 0xFFFFFF'FFFFFFull}) {
    EXPECT_EQ(pool.indexOf(outside), std::nullopt) << outside;
  }
}

TEST(AddressPool, LocalAddressesHaveTheLocalBitAndNeverTheGroupBit) {
  const AddressPool pool = AddressPool::locallyAdministered();
  EXPECT_EQ(pool.size(), std::uint64_t{1} << 46);
  const std::uint64_t indices[] = {
      0, 1, 0xFF'FFFF'FFFF, std::uint64_t{1} << 40, pool.size() - 1, 0x1234'5678'9ABC};
  for (const std::uint64_t index : indices) {
    const MacAddress address = pool.addressAt(index);
    EXPECT_TRUE(isLocallyAdministered(address)) << index;
    EXPECT_FALSE(isMulticast(address)) << index;
    EXPECT_EQ(address & ~macAddressMask, 0u) << index;
    EXPECT_EQ(pool.indexOf(address), index) << index;
  }
  EXPECT_EQ(pool.addressAt(0), 0x02'0000000000u);
  EXPECT_EQ(pool.addressAt(pool.size() - 1), 0xFE'FFFFFFFFFFu);
  EXPECT_EQ(pool.indexOf(0x00'1122334455), std::nullopt);  // universal
  EXPECT_EQ(pool.indexOf(0x03'1122334455), std::nullopt);  // group
}

// A quadrant's pool is a quarter of the local one: its addresses all carry the quadrant's bits, and
// an address of another quadrant has no place in it.
TEST(AddressPool, LocalAddressesOfOneQuadrant) {
  const struct {
    SlapQuadrant quadrant;
    MacAddress first, last, otherQuadrant;
  } cases[] = {
      {SlapQuadrant::aai, 0x02'0000000000, 0xF2'FFFFFFFFFF, 0x0A'0000000001},
      {SlapQuadrant::eli, 0x0A'0000000000, 0xFA'FFFFFFFFFF, 0x0E'0000000001},
      {SlapQuadrant::sai, 0x0E'0000000000, 0xFE'FFFFFFFFFF, 0x02'0000000001},
  };
  for (const auto& c : cases) {
    const AddressPool pool = AddressPool::locallyAdministered(c.quadrant);
    EXPECT_EQ(pool.size(), std::uint64_t{1} << 44);
    for (std::uint64_t index = 0; index < pool.size(); index += 0x0F'1234'5679) {
      const MacAddress address = pool.addressAt(index);
      EXPECT_TRUE(isLocallyAdministered(address) && !isMulticast(address)) << std::hex << address;
      EXPECT_EQ(slapQuadrant(address), c.quadrant) << std::hex << address;
      EXPECT_EQ(pool.indexOf(address), index);
    }
    EXPECT_EQ(pool.addressAt(0), c.first);
    EXPECT_EQ(pool.addressAt(pool.size() - 1), c.last);
    EXPECT_EQ(pool.indexOf(c.otherQuadrant), std::nullopt);
    EXPECT_EQ(pool.indexOf(c.first | (MacAddress{1} << 40)), std::nullopt);  // group
  }
}

}  // namespace
TEST(AddressPool, ToAddressesGivesWhatAddressAtGives) {
  // Prefixes of one size, blocks of several, local addresses, and one quadrant of them.
  const AddressPool pools[] = {
      AddressPool::ofPrefixes({0x001122, 0x000C29, 0xACDE48}),
      AddressPool::ofBlocks({prefixBlock(0x70B3D5'000000, 24), prefixBlock(0x0050C2'123000, 36)}),
      AddressPool::locallyAdministered(),
      AddressPool::locallyAdministered(SlapQuadrant::eli),
  };
  for (const AddressPool& pool : pools) {
    std::vector<std::uint64_t> indices;
    for (std::uint64_t index = 0; index < pool.size(); index += pool.size() / 97 + 1) indices.push_back(index);
    indices.push_back(pool.size() - 1);
    std::vector<MacAddress> addresses = indices;
    pool.toAddresses(addresses);
    for (std::size_t i = 0; i < indices.size(); ++i)
      EXPECT_EQ(addresses[i], pool.addressAt(indices[i])) << pool.size() << " " << indices[i];
  }
}

}  // namespace macbatch
