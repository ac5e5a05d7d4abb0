#include "core/address_kind.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace macbatch {
namespace {

// The second hex digit of a local unicast address names its quadrant: 2 AAI, 6 reserved, A ELI
// (the digit every Company ID ends its first octet with), E SAI.
TEST(SlapQuadrant, SecondHexDigitOfEachQuadrant) {
  struct Case {
    MacAddress address;
    SlapQuadrant quadrant;
    std::string_view name;
  };
  const Case cases[] = {
      {0x020000000001, SlapQuadrant::aai, "AAI"},           {0xF20000000001, SlapQuadrant::aai, "AAI"},
      {0x060000000001, SlapQuadrant::reserved, "reserved"}, {0x0A0000000001, SlapQuadrant::eli, "ELI"},
      {0xDAA119000001, SlapQuadrant::eli, "ELI"},           {0x0E0000000001, SlapQuadrant::sai, "SAI"},
      {0x030000000001, SlapQuadrant::aai, "AAI"},           {0x0F0000000001, SlapQuadrant::sai, "SAI"},
  };
  for (const Case& c : cases) {
    const AddressKind kind = addressKind(c.address);
    ASSERT_TRUE(kind.local);
    EXPECT_EQ(kind.quadrant, c.quadrant) << std::hex << c.address;
    EXPECT_EQ(slapQuadrantName(*kind.quadrant), c.name);
    EXPECT_EQ(((c.address >> 40) & 0x0C), slapOctetBits(c.quadrant));
  }
  EXPECT_FALSE(addressKind(0x0C0000000001).quadrant) << "universal addresses have no quadrant";
}

TEST(SlapQuadrant, ParsesTheDrawableWordsOnly) {
  EXPECT_EQ(parseSlapQuadrant("aai"), SlapQuadrant::aai);
  EXPECT_EQ(parseSlapQuadrant("eli"), SlapQuadrant::eli);
  EXPECT_EQ(parseSlapQuadrant("sai"), SlapQuadrant::sai);
  for (const std::string_view word : {"any", "reserved", "AAI", "", "ai", "aai "}) {
    EXPECT_FALSE(parseSlapQuadrant(word)) << word;
  }
}

TEST(AddressKind, BitsOfTheSpecialAddresses) {
  const AddressKind broadcast = addressKind(broadcastAddress);
  EXPECT_TRUE(broadcast.broadcast && broadcast.multicast && broadcast.local);
  EXPECT_FALSE(broadcast.zero);
  const AddressKind zero = addressKind(0);
  EXPECT_TRUE(zero.zero);
  EXPECT_FALSE(zero.local || zero.multicast || zero.broadcast);
  const AddressKind group = addressKind(0x333300000001);
  EXPECT_TRUE(group.multicast && group.local);
  EXPECT_FALSE(group.broadcast);
  const AddressKind universal = addressKind(0x001B213A4F10);
  EXPECT_FALSE(universal.local || universal.multicast || universal.iana);
}

TEST(IanaUse, NamesEachListedRangeAndItsEdges) {
  struct Case {
    MacAddress address;
    std::optional<std::string_view> use;
  };
  const Case cases[] = {
      {0x00005E000000, "reserved"},       {0x00005E0000FF, "reserved"},
      {0x00005E000100, "VRRP"},           {0x00005E0001FF, "VRRP"},
      {0x00005E000200, "VRRP-IPv6"},      {0x00005E0002FF, "VRRP-IPv6"},
      {0x00005E000300, "unassigned"},     {0x00005E005200, "PacketPWEthA"},
      {0x00005E005201, "PacketPWEthB"},   {0x00005E005202, "BFD-for-VXLAN"},
      {0x00005E005203, "unassigned"},     {0x00005E005213, "Proxy-Mobile-IPv6"},
      {0x00005E005300, "documentation"},  {0x00005E0053FF, "documentation"},
      {0x00005E005400, "unassigned"},     {0x00005E900100, "TRILL-OAM"},
      {0x00005EFFFFFF, "unassigned"},     {0x01005E000001, "IPv4-multicast"},
      {0x01005E7FFFFF, "IPv4-multicast"}, {0x01005E800000, "MPLS-multicast"},
      {0x01005E900000, "MPLS-TP-p2p"},    {0x01005E900001, "BFD-on-LAG"},
      {0x01005E900002, "AllL1MI-ISs"},    {0x01005E900003, "AllL2MI-ISs"},
      {0x01005E900100, "TRILL-OAM"},      {0x01005E901042, "documentation"},
      {0x01005EFFFFFF, "unassigned"},     {0x00005D000100, std::nullopt},
      {0x02005E000100, std::nullopt},     {0x03005E000100, std::nullopt},
      {0x00005F000000, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ianaUse(c.address), c.use) << std::hex << c.address;
  EXPECT_EQ(addressKind(0x00005E000107).iana, "VRRP");
}

}  // namespace
}  // namespace macbatch
