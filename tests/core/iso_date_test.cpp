#include "core/iso_date.h"

#include <gtest/gtest.h>

#include <string>

namespace macbatch {
namespace {

// Registry file dates, the ledger's days and its audit times all come from here.
TEST(IsoDate, DaysAndTimesAtTheEdgesOfTheCalendar) {
  using namespace std::chrono;
  struct Case {
    sys_seconds time;
    std::string date, timestamp;
  };
  const Case cases[] = {
      {sys_days{1970y / January / 1}, "1970-01-01", "1970-01-01T00:00:00Z"},
      {sys_days{2024y / February / 29} + 23h + 59min + 59s, "2024-02-29", "2024-02-29T23:59:59Z"},
      {sys_days{2026y / December / 31} + 10h + 5min + 7s, "2026-12-31", "2026-12-31T10:05:07Z"},
      {sys_days{year{22617} / December / 22}, "22617-12-22", "22617-12-22T00:00:00Z"},
      {sys_days{1969y / December / 31} + 23h, "1969-12-31", "1969-12-31T23:00:00Z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isoDate(floor<days>(c.time)), c.date);
    EXPECT_EQ(isoTimestamp(c.time), c.timestamp);
  }
}

}  // namespace
}  // namespace macbatch
