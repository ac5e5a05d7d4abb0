#include "ledger/open_store.h"

#ifdef MACBATCH_WITH_POSTGRES
#include "ledger/postgres/postgres_store.h"
#endif

namespace macbatch::ledger {

bool serverStoresBuiltIn() {
#ifdef MACBATCH_WITH_POSTGRES
  return true;
#else
  return false;
#endif
}

std::unique_ptr<Store> openStore(const std::string& location, OpenIntent intent, ChangeClock clock) {
  checkLocation(location);
  if (isServerLocation(location)) {
#ifdef MACBATCH_WITH_POSTGRES
    return openPostgresStore(location, clock);
#else
    (void)intent;
    (void)clock;
    throw LedgerError("this build keeps ledgers in SQLite files only; " + maskedLocation(location) +
                      " needs the Linux build");
#endif
  }
  return openSqliteStore(location, intent);
}

}  // namespace macbatch::ledger
