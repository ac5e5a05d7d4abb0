#include "ledger/schema.h"

namespace macbatch::ledger {
namespace {

// Positions count units in a block's order; a run is positions [position, position + count) that
// one batch took from the cursor, or (reissued, count 1) a released unit taken again after the
// quarantine. Releases are ranges of positions too; imports are single addresses, counted per block
// beside the cursor so that no request reads them all. An import's block_id has no default, so that
// a program from before those counts, which would leave them behind, cannot import into the ledger.
constexpr const char* tables[] = {
    "CREATE TABLE ledger_meta (name TEXT PRIMARY KEY, value TEXT NOT NULL)",
    "CREATE TABLE ledger_blocks (id BIGINT PRIMARY KEY, first_address BIGINT NOT NULL, "
    "last_address BIGINT NOT NULL, cursor BIGINT NOT NULL, skipped BIGINT NOT NULL, "
    "imported_units_ahead BIGINT NOT NULL DEFAULT 0, imported_addresses BIGINT NOT NULL DEFAULT 0)",
    "CREATE TABLE ledger_batches (id BIGINT PRIMARY KEY, kind TEXT NOT NULL, tag TEXT, time TEXT NOT NULL, "
    "user_name TEXT NOT NULL, host TEXT NOT NULL)",
    "CREATE INDEX ledger_batches_by_tag ON ledger_batches (tag)",
    "CREATE TABLE ledger_runs (batch_id BIGINT NOT NULL, block_id BIGINT NOT NULL, position BIGINT NOT NULL, "
    "count BIGINT NOT NULL, reissued BIGINT NOT NULL)",
    "CREATE INDEX ledger_runs_by_batch ON ledger_runs (batch_id)",
    "CREATE INDEX ledger_runs_by_position ON ledger_runs (block_id, position)",
    "CREATE TABLE ledger_unit_tags (tag TEXT NOT NULL, batch_id BIGINT NOT NULL, block_id BIGINT NOT NULL, "
    "position BIGINT NOT NULL)",
    "CREATE INDEX ledger_unit_tags_by_tag ON ledger_unit_tags (tag)",
    "CREATE INDEX ledger_unit_tags_by_unit ON ledger_unit_tags (block_id, position)",
    "CREATE TABLE ledger_imports (address BIGINT PRIMARY KEY, batch_id BIGINT NOT NULL, "
    "unit_was_taken BIGINT NOT NULL, block_id BIGINT NOT NULL)",
    "CREATE TABLE ledger_releases (block_id BIGINT NOT NULL, position BIGINT NOT NULL, count BIGINT NOT "
    "NULL, "
    "batch_id BIGINT NOT NULL)",
    "CREATE INDEX ledger_releases_by_position ON ledger_releases (block_id, position)",
    "CREATE TABLE ledger_log (id BIGINT PRIMARY KEY, time TEXT NOT NULL, user_name TEXT NOT NULL, "
    "host TEXT NOT NULL, version TEXT NOT NULL, command TEXT NOT NULL)",
};

}  // namespace

void createTables(SqlSession& session) {
  for (const char* statement : tables) session.run(statement);
}

}  // namespace macbatch::ledger
