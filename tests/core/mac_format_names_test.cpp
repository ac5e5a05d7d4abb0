#include "core/mac_format_names.h"

#include <gtest/gtest.h>

namespace macbatch {
namespace {

// The command line and the page take the same names and nothing near them.
TEST(MacFormatNames, EachNameGivesItsFormAndNothingElseIsAName) {
  for (const MacFormatName& known : macFormatNames) {
    EXPECT_EQ(macFormatNamed(known.name), known.format) << known.name;
    EXPECT_NE(macFormatChoices().find(known.name), std::string_view::npos) << known.name;
  }
  for (const char* other : {"", "Colon", "colon ", "hyphens", "cisco", "dash"}) {
    EXPECT_EQ(macFormatNamed(other), std::nullopt) << other;
  }
  EXPECT_EQ(macFormatChoices(), "colon, hyphen, dot or bare");
}

}  // namespace
}  // namespace macbatch
