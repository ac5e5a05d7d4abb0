#pragma once
// The store a ledger's location names: a postgresql:// URI, or else an SQLite file.

#include <memory>
#include <string>

#include "ledger/location.h"
#include "ledger/sqlite/sqlite_store.h"
#include "ledger/store.h"

namespace macbatch::ledger {

std::unique_ptr<Store> openStore(const std::string& location, OpenIntent intent,
                                 ChangeClock clock = ChangeClock::storeFirst);
// Whether this build can reach a PostgreSQL server (the Windows build cannot).
bool serverStoresBuiltIn();

}  // namespace macbatch::ledger
