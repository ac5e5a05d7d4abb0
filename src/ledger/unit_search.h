#pragma once
// What `ledger find` looks for: an item that may be an address, a tag, or both.

#include <string_view>
#include <vector>

#include "ledger/ledger.h"

namespace macbatch::ledger {

// The units holding `item` read as an address, then those carrying it as a tag, each once:
// 202612010001 is an address and may be a serial number too.
std::vector<UnitRecord> findUnits(Ledger& ledger, std::string_view item);

}  // namespace macbatch::ledger
