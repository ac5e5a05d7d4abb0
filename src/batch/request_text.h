#pragma once
// The texts of a request, as the command line and the page's form give them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace macbatch {

// Decimal digits only: no sign, no spaces, no base prefix; nothing when the
// value does not fit 64 bits.
std::optional<std::uint64_t> parseWholeNumber(std::string_view text);

}  // namespace macbatch
