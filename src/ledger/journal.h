#pragma once
// The ledger's journal: every change is a batch (who, when, what kind), and every command that
// changed something one line of the audit log. Ids count up from 1 within the writer's
// transaction, so that two writers can never take the same one.

#include <cstdint>
#include <optional>
#include <string>

#include "ledger/ledger.h"
#include "ledger/store.h"

namespace macbatch::ledger {

// A new batch of `kind` ("allocate", "release", "import"), recorded for `actor`; its id.
std::int64_t addBatch(SqlSession& session, const char* kind, const std::optional<std::string>& tag,
                      const Actor& actor);
void appendLog(SqlSession& session, const Actor& actor);

struct BatchInfo {
  std::string tag, time, user, host;
};
// Empty for a batch the ledger does not hold.
BatchInfo batchInfo(SqlSession& session, std::int64_t batch);

}  // namespace macbatch::ledger
