#pragma once
// The one way dates and times are written, in UTC: 2026-12-01 and 2026-12-01T10:00:00Z.

#include <chrono>
#include <string>

namespace macbatch {

// The year has at least four digits and more when it needs them.
std::string isoDate(std::chrono::sys_days day);
std::string isoTimestamp(std::chrono::sys_seconds time);

}  // namespace macbatch
