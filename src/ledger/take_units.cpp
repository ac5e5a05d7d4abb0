#include "ledger/take_units.h"

#include "ledger/sql_values.h"

namespace macbatch::ledger {

void takeFreshUnits(SqlSession& session, BlockState& state, const std::vector<ImportedAddress>& imports,
                    std::int64_t batch, std::uint64_t wanted, TakenUnits& taken) {
  for (const BlockUnits& units : state.blocks()) {
    const BlockCursor before = state.cursor(units);
    BlockCursor cursor = before;
    std::uint64_t runStart = cursor.cursor;
    const auto closeRun = [&] {
      if (cursor.cursor == runStart) return;
      const Parameters parameters = {batch, units.id(), integer(runStart), integer(cursor.cursor - runStart)};
      session.run(
          "INSERT INTO ledger_runs (batch_id, block_id, position, count, reissued) VALUES ($1, $2, $3, $4, 0)",
          parameters);
    };
    while (taken.bases.size() < wanted && cursor.cursor < units.unitCount()) {
      const MacAddress base = units.baseAt(cursor.cursor);
      if (!imports.empty() && unitHoldsImport(imports, base, units.step())) {
        closeRun();
        ++cursor.skipped;
        runStart = ++cursor.cursor;
        continue;
      }
      taken.bases.push_back(base);
      if (taken.keepPlaces) taken.places.emplace_back(units.id(), cursor.cursor);
      ++cursor.cursor;
    }
    closeRun();
    if (cursor.cursor != before.cursor) state.advance(session, units, cursor);
  }
}

void takeReissuedUnits(SqlSession& session, const BlockState& state, const OutOfQuarantine& reissuable,
                       const std::vector<ImportedAddress>& imports, std::int64_t batch, std::uint64_t wanted,
                       TakenUnits& taken) {
  if (taken.bases.size() >= wanted) return;
  reissuable.forEach([&](std::int64_t block, std::uint64_t position) {
    const BlockUnits& units = state.block(block);
    const MacAddress base = units.baseAt(position);
    if (unitHoldsImport(imports, base, units.step())) return true;
    taken.bases.push_back(base);
    if (taken.keepPlaces) taken.places.emplace_back(block, position);
    const Parameters parameters = {batch, block, integer(position)};
    session.run(
        "INSERT INTO ledger_runs (batch_id, block_id, position, count, reissued) VALUES ($1, $2, $3, 1, 1)",
        parameters);
    return taken.bases.size() < wanted;
  });
}

}  // namespace macbatch::ledger
