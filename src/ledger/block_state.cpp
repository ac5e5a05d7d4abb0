#include "ledger/block_state.h"

#include <set>
#include <string>

#include "ledger/sql_values.h"

namespace macbatch::ledger {

BlockState::BlockState(SqlSession& session, const LedgerSetup& setup, bool countsKept) {
  std::int64_t id = 1;
  for (const MacBlock& block : setup.blocks) blocks_.emplace_back(id++, block, setup);
  cursors_.resize(blocks_.size());
  counts_.resize(blocks_.size());
  loaded_.resize(blocks_.size());
  for (const SqlRow& row :
       session.run(countsKept ? "SELECT id, cursor, skipped, imported_units_ahead, imported_addresses FROM "
                                "ledger_blocks"
                              : "SELECT id, cursor, skipped FROM ledger_blocks")) {
    const BlockUnits& units = block(integerOf(row[0]));
    BlockCursor& cursor = cursors_[index(units.id())];
    cursor = {unsignedOf(row[1], "a cursor"), unsignedOf(row[2], "a count of skipped units")};
    if (cursor.cursor > units.unitCount() || cursor.skipped > cursor.cursor) {
      throw damaged("the cursor of block " + std::to_string(units.id()) + " is past its end");
    }
    if (countsKept) {
      const ImportCounts counts = {unsignedOf(row[3], "a count of imports"),
                                   unsignedOf(row[4], "a count of imports")};
      if (counts.unitsAhead > units.unitCount() || counts.addresses > units.block().size()) {
        throw damaged("block " + std::to_string(units.id()) + " counts more imports than it holds");
      }
      counts_[index(units.id())] = counts;
    }
  }
  if (countsKept) return;
  for (const BlockUnits& units : blocks_) {
    std::vector<ImportedAddress>& imports =
        loaded_[index(units.id())].emplace(loadImports(session, units.block().first, units.block().last));
    std::set<std::uint64_t> ahead;
    for (const ImportedAddress& imported : imports) {
      if (imported.unitWasTaken) continue;
      if (const auto unit = units.unitIndexOf(imported.address)) ahead.insert(*unit);
    }
    counts_[index(units.id())] = {ahead.size(), imports.size()};
  }
}

std::size_t BlockState::index(std::int64_t id) const {
  if (id < 1 || static_cast<std::uint64_t>(id) > blocks_.size()) {
    throw damaged("it names block " + std::to_string(id) + ", and it has " + std::to_string(blocks_.size()));
  }
  return static_cast<std::size_t>(id - 1);
}

const BlockUnits& BlockState::block(std::int64_t id) const { return blocks_[index(id)]; }

const BlockUnits& BlockState::handedOut(const SqlValue& id, const SqlValue& position,
                                        const SqlValue& count) const {
  const BlockUnits& units = block(integerOf(id));
  const std::uint64_t first = unsignedOf(position, "a position"), many = unsignedOf(count, "a count");
  const std::uint64_t end = cursor(units).cursor;
  if (first >= end || many > end - first) {
    throw damaged("it records position " + std::to_string(first) + " of block " + std::to_string(units.id()) +
                  " handed out, beyond its cursor");
  }
  return units;
}

void BlockState::advance(SqlSession& session, const BlockUnits& units, const BlockCursor& cursor) {
  cursors_[index(units.id())] = cursor;
  const Parameters parameters = {integer(cursor.cursor), integer(cursor.skipped), units.id()};
  session.run("UPDATE ledger_blocks SET cursor = $1, skipped = $2 WHERE id = $3", parameters);
}

void BlockState::addImports(SqlSession& session, const BlockUnits& units, const ImportCounts& added) {
  ImportCounts& counts = counts_[index(units.id())];
  counts.unitsAhead += added.unitsAhead;
  counts.addresses += added.addresses;
  loaded_[index(units.id())].reset();
  const Parameters parameters = {integer(counts.unitsAhead), integer(counts.addresses), units.id()};
  session.run("UPDATE ledger_blocks SET imported_units_ahead = $1, imported_addresses = $2 WHERE id = $3",
              parameters);
}

bool BlockState::unitHoldsImport(SqlSession& session, const BlockUnits& units, MacAddress base,
                                 std::uint64_t lookups) {
  // A few lookups cost less than reading every import of the block; many, more.
  constexpr std::uint64_t lookupsWorthAWholeRead = 256;
  if (imports(units).addresses == 0) return false;
  std::optional<std::vector<ImportedAddress>>& loaded = loaded_[index(units.id())];
  if (!loaded && lookups < lookupsWorthAWholeRead)
    return ledger::unitHoldsImport(session, base, units.step());
  if (!loaded) loaded = loadImports(session, units.block().first, units.block().last);
  return ledger::unitHoldsImport(*loaded, base, units.step());
}

std::optional<Located> BlockState::locate(MacAddress address) const {
  for (const BlockUnits& units : blocks_) {
    if (!units.block().contains(address)) continue;
    const auto index = units.unitIndexOf(address);
    if (!index) return std::nullopt;
    const auto position = units.positionOf(*index, cursor(units).cursor);
    if (!position) return std::nullopt;
    return Located{&units, *position};
  }
  return std::nullopt;
}

// Units never handed out are free but those an import will make the cursor pass over; released ones
// out of the quarantine are free but those holding an address imported after they went out.
std::uint64_t BlockState::freeUnits(SqlSession& session, const BlockUnits& units,
                                    const OutOfQuarantine* reissuable) {
  const BlockCursor& at = cursor(units);
  const ImportCounts& counts = imports(units);
  const std::uint64_t blockedAhead = counts.unitsAhead > at.skipped ? counts.unitsAhead - at.skipped : 0;
  const std::uint64_t ahead = units.unitCount() - at.cursor;
  std::uint64_t free = ahead > blockedAhead ? ahead - blockedAhead : 0;
  if (reissuable == nullptr) return free;
  free += reissuable->count(units.id());
  if (counts.addresses == 0) return free;
  std::set<std::uint64_t> blocked;
  const std::optional<std::vector<ImportedAddress>>& loaded = loaded_[index(units.id())];
  for (const ImportedAddress& imported :
       loaded ? *loaded : loadImports(session, units.block().first, units.block().last, true)) {
    if (!imported.unitWasTaken) continue;
    const auto unit = units.unitIndexOf(imported.address);
    const auto position = unit ? units.positionOf(*unit, at.cursor) : std::nullopt;
    if (position && reissuable->contains(units.id(), *position)) blocked.insert(*position);
  }
  return free - blocked.size();
}

}  // namespace macbatch::ledger
