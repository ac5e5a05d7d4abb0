#pragma once
// Addresses recorded as already in use: never handed out, and a unit holding one is passed over.
// A ledger may hold millions of them, so a request reads only those it needs: a few units are
// looked up one by one, a large request reads its block's once.

#include <cstdint>
#include <span>
#include <vector>

#include "core/mac_address.h"
#include "ledger/store.h"

namespace macbatch::ledger {

struct ImportedAddress {
  MacAddress address;
  bool unitWasTaken;  // its unit had been handed out when it was imported
};

// Those from `first` to `last`, in address order; `takenOnly`: only those whose unit had been handed out.
std::vector<ImportedAddress> loadImports(SqlSession& session, MacAddress first, MacAddress last,
                                         bool takenOnly = false);

// Whether an address of the unit [base, base + step) is imported; `imports` in address order.
bool unitHoldsImport(const std::vector<ImportedAddress>& imports, MacAddress base, std::uint64_t step);
// The same, asked of the store.
bool unitHoldsImport(SqlSession& session, MacAddress base, std::uint64_t step);

// Of `addresses` (in address order, none twice), those the ledger has imported already.
std::vector<MacAddress> importedAmong(SqlSession& session, std::span<const MacAddress> addresses);

struct NewImport {
  MacAddress address;
  std::int64_t block;
  bool unitWasTaken;
};
// Records them under the batch, many rows a statement. `withBlock`: the ledger's table names each
// address's block (ledgers made before it did have no such column).
void recordImports(SqlSession& session, std::span<const NewImport> imports, std::int64_t batch,
                   bool withBlock);

}  // namespace macbatch::ledger
