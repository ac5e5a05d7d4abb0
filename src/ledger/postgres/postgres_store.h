#pragma once
// A ledger in a PostgreSQL database, shared by several stations: every write is one serialisable
// transaction, run again from the start when the server reports a conflict.

#include <memory>
#include <string>

#include "ledger/store.h"

namespace macbatch::ledger {

// The URI is handed to libpq as it is, so the password may also come from PGPASSWORD or ~/.pgpass;
// errors name the server with the password masked.
std::unique_ptr<Store> openPostgresStore(const std::string& uri, ChangeClock clock);

}  // namespace macbatch::ledger
