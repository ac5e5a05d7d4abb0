#include "ledger/location.h"

#include <gtest/gtest.h>

#include "ledger/open_store.h"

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
      // libpq takes the password up to the first '@' whatever comes between, a '?' included.
      {"postgresql://u:se?cret@127.0.0.1:1/db", "postgresql://u:***@127.0.0.1:1/db"},
      // libpq reads host "ledger", port "pa"; the person meant the password "pa/ss".
      {"postgresql://ledger:pa/ss@localhost/db", "postgresql://ledger:***@localhost/db"},
      {"postgresql://ledger:se%zzcret@localhost/db", "postgresql://ledger:***@localhost/db"},
      {"postgresql://ledger:s3cret@[::1/db", "postgresql://ledger:***@[::1/db"},
      {"postgresql://ledger:s3cret@[::1]x/db", "postgresql://ledger:***@[::1]x/db"},
      {"postgresql://ledger:s3cret@[]/db", "postgresql://ledger:***@[]/db"},
      {"postgresql:///db?host=/run/postgresql&password=pw%",
       "postgresql:///db?host=/run/postgresql&password=***"},
      {"postgresql:///db?pass%77ord=s3cret&sslpassword=k3y",
       "postgresql:///db?pass%77ord=***&sslpassword=***"},
      {"postgresql://station@db/ledger", "postgresql://station@db/ledger"},
      {"postgresql://[::1]:5432/ledger", "postgresql://[::1]:5432/ledger"},
      {"postgresql://db/ledger", "postgresql://db/ledger"},
      {"host=db password=s3cret dbname=ledger", "host=db password=*** dbname=ledger"},
      {"host=db password = 'se cr\\'et' user=u", "host=db password = *** user=u"},
      {"--tag=postgresql://u:s3cret@db/x", "--tag=postgresql://u:***@db/x"},
      {"POSTGRESQL://u:s3cret@db/x", "POSTGRESQL://u:***@db/x"},
      {"boards:v2@site.db", "boards:v2@site.db"},  // a file name, not a URI
      {"--block", "--block"},
  };
  for (const Case& c : cases) EXPECT_EQ(maskedLocation(c.location), c.shown) << c.location;
}

// libpq's own refusals quote the URI or a piece of it; what reaches the user must hold no password.
TEST(MaskedLocation, NoLibpqMessageShowsThePassword) {
  struct Case {
    const char* location;
    const char* secret;
  };
  const Case cases[] = {
      {"postgresql://ledger:se%zzcret@localhost/db", "zzcret"},
      {"postgresql://ledger:s3cret@[::1/db", "s3cret"},
      {"postgresql://ledger:s3cret@[::1]x/db", "s3cret"},
      {"postgresql://ledger:s3cret@[]/db", "s3cret"},
      {"postgresql:///db?host=/run/postgresql&password=pw%", "pw%"},
      {"postgresql://u:se?cret@127.0.0.1:1/db", "cret"},
      {"postgresql://ledger:pa/ss@localhost/db", "pa/ss"},
      {"postgresql://ledger:pa/ss@localhost/db", "ss@"},
      {"postgresql://ledger:pa/ss@localhost/db", "\"pa\""},
      {"postgresql:///db?host=127.0.0.1&port=1&password=s3cret&bogus=1", "s3cret"},
      {"postgresql://ledger:pa@s3cret@127.0.0.1:1/db", "s3cret"},
  };
  for (const Case& c : cases) {
    std::string error;
    try {
      openStore(c.location, OpenIntent::useExisting);
    } catch (const LedgerError& failure) {
      error = failure.what();
    }
    EXPECT_FALSE(error.empty()) << c.location;
    EXPECT_EQ(error.find(c.secret), std::string::npos) << error;
  }
  EXPECT_EQ(maskedServerMessage("invalid percent-encoded token: \"se%zzcret\"",
                                "postgresql://ledger:se%zzcret@localhost/db"),
            "invalid percent-encoded token: \"***\"");
  // libpq ends the password at the first '@' and takes the rest for the host.
  EXPECT_EQ(maskedServerMessage("could not translate host name \"s3cret@127.0.0.1\" to address",
                                "postgresql://ledger:pa@s3cret@127.0.0.1:1/db"),
            "could not translate host name \"***@127.0.0.1\" to address");
}

TEST(CheckLocation, NamesThatKeepNoLedgerOnDiskAreRefused) {
  for (const char* name : {"", ":memory:", "file:u.db?mode=memory", "file:u.db", "file:///tmp/u.db"}) {
    EXPECT_THROW(checkLocation(name), LedgerError) << name;
    EXPECT_THROW(openStore(name, OpenIntent::createNew), LedgerError) << name;
  }
  for (const char* name : {"u.db", "./file:u.db", "/tmp/:memory:", "postgresql:///ledger"}) {
    EXPECT_NO_THROW(checkLocation(name)) << name;
  }
}

}  // namespace
}  // namespace macbatch::ledger
