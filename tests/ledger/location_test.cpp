#include "ledger/location.h"

#include <gtest/gtest.h>

namespace macbatch::ledger {
namespace {

TEST(MaskedLocation, HidesEveryPasswordAndNothingElse) {
  struct Case {
    const char* location;
    const char* shown;
  };
  const Case cases[] = {
      {"postgresql://station:s3cret@db.example/ledger", "postgresql://station:***@db.example/ledger"},
      {"postgres://station:p@ss:w@rd@db/ledger?sslmode=require",
       "postgres://station:***@db/ledger?sslmode=require"},
      {"postgresql:///ledger?host=/tmp/x&password=s3cret&user=a",
       "postgresql:///ledger?host=/tmp/x&password=***&user=a"},
      {"postgresql://station@db/ledger", "postgresql://station@db/ledger"},
      {"postgresql://db/ledger", "postgresql://db/ledger"},
      {"boards:v2@site.db", "boards:v2@site.db"},  // a file name, not a URI
  };
  for (const Case& c : cases) EXPECT_EQ(maskedLocation(c.location), c.shown) << c.location;
}

}  // namespace
}  // namespace macbatch::ledger
