#include "ledger/block_state.h"

#include <set>
#include <string>

#include "ledger/sql_values.h"

namespace macbatch::ledger {

BlockState::BlockState(SqlSession& session, const LedgerSetup& setup) {
  std::int64_t id = 1;
  for (const MacBlock& block : setup.blocks) blocks_.emplace_back(id++, block, setup);
  cursors_.resize(blocks_.size());
  for (const SqlRow& row : session.run("SELECT id, cursor, skipped FROM ledger_blocks")) {
    const BlockUnits& units = block(integerOf(row[0]));
    BlockCursor& cursor = cursors_[index(units.id())];
    cursor = {unsignedOf(row[1], "a cursor"), unsignedOf(row[2], "a count of skipped units")};
    if (cursor.cursor > units.unitCount() || cursor.skipped > cursor.cursor) {
      throw damaged("the cursor of block " + std::to_string(units.id()) + " is past its end");
    }
  }
}

std::size_t BlockState::index(std::int64_t id) const {
  if (id < 1 || static_cast<std::uint64_t>(id) > blocks_.size()) {
    throw damaged("it names block " + std::to_string(id) + ", and it has " + std::to_string(blocks_.size()));
  }
  return static_cast<std::size_t>(id - 1);
}

const BlockUnits& BlockState::block(std::int64_t id) const { return blocks_[index(id)]; }

void BlockState::advance(SqlSession& session, const BlockUnits& units, const BlockCursor& cursor) {
  cursors_[index(units.id())] = cursor;
  const Parameters parameters = {integer(cursor.cursor), integer(cursor.skipped), units.id()};
  session.run("UPDATE ledger_blocks SET cursor = $1, skipped = $2 WHERE id = $3", parameters);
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

namespace {

// Units not yet handed out whose addresses are all free: those ahead of the cursor, less those an
// import will make the cursor pass over.
std::uint64_t freshUnitsFree(const BlockUnits& units, const BlockCursor& cursor,
                             const std::vector<ImportedAddress>& imports) {
  std::set<std::uint64_t> importedAhead;
  for (const ImportedAddress& imported : imports) {
    if (imported.unitWasTaken) continue;
    if (const auto index = units.unitIndexOf(imported.address)) importedAhead.insert(*index);
  }
  const std::uint64_t blocked =
      importedAhead.size() > cursor.skipped ? importedAhead.size() - cursor.skipped : 0;
  const std::uint64_t ahead = units.unitCount() - cursor.cursor;
  return ahead > blocked ? ahead - blocked : 0;
}

}  // namespace

std::uint64_t BlockState::freeUnits(const BlockUnits& units, const std::vector<ImportedAddress>& imports,
                                    const OutOfQuarantine* reissuable) const {
  const BlockCursor& at = cursor(units);
  std::uint64_t free = freshUnitsFree(units, at, imports);
  if (reissuable == nullptr) return free;
  free += reissuable->count(units.id());
  std::set<std::uint64_t> blocked;
  for (const ImportedAddress& imported : imports) {
    if (!imported.unitWasTaken) continue;
    const auto index = units.unitIndexOf(imported.address);
    const auto position = index ? units.positionOf(*index, at.cursor) : std::nullopt;
    if (position && reissuable->contains(units.id(), *position)) blocked.insert(*position);
  }
  return free - blocked.size();
}

}  // namespace macbatch::ledger
