#pragma once
// The floor of a write: the least time the stock output box takes to hold one
// long line.

#include <optional>
#include <string_view>

namespace macbatch::bench {

// Seconds for the stock box of the output box's layout and font to take
// `line`; nothing when it did not end up holding it.
std::optional<double> writeFloorSeconds(std::wstring_view line);

}  // namespace macbatch::bench
