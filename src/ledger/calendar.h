#pragma once
// Days of the calendar as the ledger writes them (YYYY-MM-DD, UTC).

#include <cstdint>
#include <optional>
#include <string>

namespace macbatch::ledger {

// The day `days` after `day` (before it when negative); none when `day` is not a valid date.
std::optional<std::string> dayAfter(const std::string& day, std::int64_t days);

}  // namespace macbatch::ledger
