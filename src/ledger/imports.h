#pragma once
// Addresses recorded as already in use: never handed out, and a unit holding one is passed over.

#include <cstdint>
#include <vector>

#include "core/mac_address.h"
#include "ledger/store.h"

namespace macbatch::ledger {

struct ImportedAddress {
  MacAddress address;
  bool unitWasTaken;  // its unit had been handed out when it was imported
};

// In address order.
std::vector<ImportedAddress> loadImports(SqlSession& session);

// Whether an address of the unit [base, base + step) is imported; `imports` in address order.
bool unitHoldsImport(const std::vector<ImportedAddress>& imports, MacAddress base, std::uint64_t step);

}  // namespace macbatch::ledger
