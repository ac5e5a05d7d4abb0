#include "core/case_fold.h"

#include <gtest/gtest.h>

#include <string>

namespace macbatch {
namespace {

TEST(FoldCase, CapitalsOfLatinGreekAndCyrillicBecomeSmall) {
  struct Case {
    std::string text;
    std::string folded;
  };
  const Case cases[] = {
      {"PRÜFTECHNIK", "prüftechnik"},
      {"SOCIÉTÉ GÉNÉRALE ÆØÅ ÞÐ", "société générale æøå þð"},
      {"× ÷ ß ẞ", "× ÷ ß ß"},  // the signs stay
      {"ŁÓDŹ ŽĎÁR ČESKÉ Ő Ÿ", "łódź žďár české ő ÿ"},
      {"İSTANBUL ı", "istanbul ı"},
      {"ΑΘΉΝΑ ΕΛΛΆΣ ΌΜΙΛΟΣ Ώ", "αθήνα ελλάσ όμιλοσ ώ"},  // final sigma folds as σ
      {"МОСКВА ЁЛКА ЇЖАК ЎЗБЕК Ґ", "москва ёлка їжак ўзбек ґ"},
      {"ĐẠI VIỆT", "đại việt"},
      {"华为 ＡＢＣ 123 \xFF", "华为 ＡＢＣ 123 \xFF"},  // other scripts and stray bytes pass unchanged
  };
  for (const Case& c : cases) EXPECT_EQ(foldCase(c.text), c.folded) << c.text;
}

TEST(ContainsFolded, MatchesInAnyCase) {
  EXPECT_TRUE(containsFolded("Institut für Prüftechnik", "PRÜFTECHNIK"));
  EXPECT_TRUE(containsFolded("ООО «Рога и копыта»", "РОГА"));
  EXPECT_TRUE(containsFolded("anything", ""));
  EXPECT_FALSE(containsFolded("Prüftechnik", "PRUFTECHNIK"));
}

}  // namespace
}  // namespace macbatch
