#include "ledger/calendar.h"

#include <chrono>
#include <cstdio>

#include "core/iso_date.h"

namespace macbatch::ledger {

std::optional<std::string> dayAfter(const std::string& day, std::int64_t days) {
  int year = 0;
  unsigned month = 0, dayOfMonth = 0;
  if (day.size() != 10 || std::sscanf(day.c_str(), "%4d-%2u-%2u", &year, &month, &dayOfMonth) != 3) {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{month},
                                         std::chrono::day{dayOfMonth}};
  if (!date.ok()) return std::nullopt;
  return isoDate(std::chrono::sys_days{date} + std::chrono::days{days});
}

}  // namespace macbatch::ledger
