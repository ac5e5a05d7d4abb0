#include "ledger/calendar.h"

#include <chrono>
#include <cstdio>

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
  const std::chrono::year_month_day end{std::chrono::sys_days{date} + std::chrono::days{days}};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(end.year()),
                static_cast<unsigned>(end.month()), static_cast<unsigned>(end.day()));
  return text;
}

}  // namespace macbatch::ledger
