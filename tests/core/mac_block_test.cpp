#include "core/mac_block.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace macbatch {
namespace {

TEST(ParseMacBlock, PrefixesAndRangesInEveryAddressForm) {
  struct Case {
    const char* text;
    MacAddress first;
    MacAddress last;
  };
  const Case cases[] = {
      {"70:B3:D5:12:30:00/36", 0x70B3D5123000, 0x70B3D5123FFF},
      {"70-B3-D5-10-00-00/28", 0x70B3D5100000, 0x70B3D51FFFFF},
      {"70b3.d500.0000/24", 0x70B3D5000000, 0x70B3D5FFFFFF},
      {"70:B3:D5:12:30/36", 0x70B3D5123000, 0x70B3D5123FFF},  // as registry blocks are listed
      {"00-55-DA-50/28", 0x0055DA500000, 0x0055DA5FFFFF},
      {"02:00:00/24", 0x020000000000, 0x020000FFFFFF},
      {"020000000000/8", 0x020000000000, 0x02FFFFFFFFFF},
      {"02:00:00:00:00:07/48", 0x020000000007, 0x020000000007},
      {"02:00:00:00:00:10..02-00-00-00-00-1F", 0x020000000010, 0x02000000001F},
      {"0200.0000.0005..0200.0000.0005", 0x020000000005, 0x020000000005},
  };
  for (const Case& c : cases) {
    const auto parsed = parseMacBlock(c.text);
    ASSERT_TRUE(std::holds_alternative<MacBlock>(parsed)) << c.text << ": " << std::get<std::string>(parsed);
    EXPECT_EQ(std::get<MacBlock>(parsed), (MacBlock{c.first, c.last})) << c.text;
  }
}

TEST(ParseMacBlock, RefusesWithAReasonThatNamesTheText) {
  struct Case {
    const char* text;
    const char* reason;
  };
  const Case cases[] = {
      {"70:B3:D5:12:30:01/36", "bits past the prefix length must be zero"},
      {"70:B3:D5:12:30:00/7", "from 8 to 48"},
      {"70:B3:D5:12:30:00/49", "from 8 to 48"},
      {"70:B3:D5:12:30:00/", "from 8 to 48"},
      {"70:B3:D5:12:30:00/3x", "from 8 to 48"},
      {"70:B3:D5:12:3/36", "does not start with a MAC address"},
      {"70:B3:D5-12:30/36", "does not start with a MAC address"},
      {"70:B3/16", "does not start with a MAC address"},
      {"70:B3:D5:12:31/36", "bits past the prefix length must be zero"},
      {"01:00:5E:00:00:00/24", "multicast"},
      {"03:00:00:00:00:00..03:00:00:00:00:FF", "multicast"},
      {"02:FF:FF:FF:FF:FF..04:00:00:00:00:00", "multicast"},
      {"02:00:00:00:00:09..02:00:00:00:00:08", "last address comes before the first"},
      {"02:00:00:00:00:09..", "not a range"},
      {"02:00:00:00:00:09", "not a block"},
      {"", "not a block"},
  };
  for (const Case& c : cases) {
    const auto parsed = parseMacBlock(c.text);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.text;
    const std::string& error = std::get<std::string>(parsed);
    EXPECT_NE(error.find(std::string("'") + c.text + "'"), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST(FormatMacBlock, PrefixWhenItIsOneAndRangeOtherwise) {
  EXPECT_EQ(formatMacBlock({0x70B3D5123000, 0x70B3D5123FFF}), "70:B3:D5:12:30:00/36");
  EXPECT_EQ(formatMacBlock({0x020000000007, 0x020000000007}), "02:00:00:00:00:07/48");
  EXPECT_EQ(formatMacBlock({0x020000000010, 0x02000000001E}), "02:00:00:00:00:10..02:00:00:00:00:1E");
  // Aligned, but wider than the shortest prefix a block may have.
  EXPECT_EQ(formatMacBlock({0x000000000000, 0x01FFFFFFFFFF}), "00:00:00:00:00:00..01:FF:FF:FF:FF:FF");
  for (const char* text : {"70:B3:D5:12:30:00/36", "02:00:00:00:00:10..02:00:00:00:00:1E"}) {
    EXPECT_EQ(formatMacBlock(std::get<MacBlock>(parseMacBlock(text))), text);
  }
}

TEST(MacBlock, SizeContainsAndOverlaps) {
  const MacBlock block{0x020000000010, 0x02000000001F};
  EXPECT_EQ(block.size(), 16u);
  EXPECT_TRUE(block.contains(0x020000000010));
  EXPECT_TRUE(block.contains(0x02000000001F));
  EXPECT_FALSE(block.contains(0x020000000020));
  EXPECT_TRUE(block.overlaps({0x02000000001F, 0x020000000030}));
  EXPECT_FALSE(block.overlaps({0x020000000020, 0x020000000030}));
}

}  // namespace
}  // namespace macbatch
