#pragma once
// Values bound to and read from the ledger's statements. What is read comes from storage that anyone
// with the file may have edited, so a value that cannot be what the ledger wrote is a damaged ledger.

#include <cstdint>
#include <string>
#include <vector>

#include "ledger/store.h"

namespace macbatch::ledger {

using Parameters = std::vector<SqlValue>;

inline SqlValue integer(std::uint64_t value) { return static_cast<std::int64_t>(value); }

// The error for storage that holds what no ledger writes; `what` says what is wrong.
LedgerError damaged(const std::string& what);

// A count, a position or an address: an integer of at least zero, or the ledger is damaged.
std::uint64_t unsignedOf(const SqlValue& value, const char* what);

}  // namespace macbatch::ledger
