#pragma once
// The tables of a ledger, the same in every store.

#include "ledger/store.h"

namespace macbatch::ledger {

void createTables(SqlSession& session);

}  // namespace macbatch::ledger
