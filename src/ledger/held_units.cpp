#include "ledger/held_units.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "ledger/sql_values.h"

namespace macbatch::ledger {
namespace {

// A unit as an allocation took it. Within a batch the fresh units came first, block by block in
// each block's order, then the reissued ones, oldest release first (see takeReissuedUnits).
struct TakenUnit {
  std::int64_t batch;
  bool reissued;
  std::string releaseTime;
  std::int64_t releaseBatch;
  std::int64_t block;
  std::uint64_t position;

  auto order() const { return std::tie(batch, reissued, releaseTime, releaseBatch, block, position); }
};

// The positions of [from, from + count) that `holder` has released, as sorted [from, to) ranges.
std::vector<std::pair<std::uint64_t, std::uint64_t>> releasedRanges(SqlSession& session, std::int64_t block,
                                                                    std::uint64_t from, std::uint64_t count,
                                                                    std::int64_t holder) {
  const Parameters range = {block, holder, integer(from), integer(from + count)};
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
  for (const SqlRow& row : session.run("SELECT position, count FROM ledger_releases WHERE block_id = $1 AND "
                                       "batch_id > $2 AND position < $4 AND position + count > $3",
                                       range)) {
    const std::uint64_t position = unsignedOf(row[0], "a released position");
    ranges.emplace_back(position, position + unsignedOf(row[1], "a released count"));
  }
  std::sort(ranges.begin(), ranges.end());
  return ranges;
}

// For a unit taken again: the release it came back from, the latest before its batch.
void addReleaseOf(SqlSession& session, TakenUnit& unit) {
  const Parameters place = {unit.block, integer(unit.position), unit.batch};
  const std::vector<SqlRow> rows = session.run(
      "SELECT b.time, r.batch_id FROM ledger_releases r JOIN ledger_batches b ON b.id = r.batch_id "
      "WHERE r.block_id = $1 AND r.position <= $2 AND r.position + r.count > $2 AND r.batch_id < $3 "
      "ORDER BY r.batch_id DESC LIMIT 1",
      place);
  if (rows.empty()) throw damaged("it hands a unit out again that was never released");
  unit.releaseTime = textOf(rows[0][0]);
  unit.releaseBatch = integerOf(rows[0][1]);
}

}  // namespace

TagHolding holdingOfTag(SqlSession& session, const BlockState& state, const std::string& tag) {
  const Parameters parameters = {tag};
  std::vector<TakenUnit> units;
  bool recorded = false;
  // A unit's own tag: one position of a batch.
  for (const SqlRow& row : session.run(
           "SELECT t.batch_id, t.block_id, t.position, r.reissued FROM ledger_unit_tags t JOIN ledger_runs r "
           "ON r.batch_id = t.batch_id AND r.block_id = t.block_id AND r.position <= t.position AND "
           "r.position + r.count > t.position WHERE t.tag = $1",
           parameters)) {
    state.handedOut(row[1], row[2], std::int64_t{1});
    recorded = true;
    units.push_back({integerOf(row[0]), integerOf(row[3]) != 0, {}, 0, integerOf(row[1]),
                     unsignedOf(row[2], "a tagged position")});
  }
  // The batch's tag: every position of its runs.
  for (const SqlRow& row : session.run(
           "SELECT r.batch_id, r.block_id, r.position, r.count, r.reissued FROM ledger_runs r JOIN "
           "ledger_batches b ON b.id = r.batch_id WHERE b.tag = $1",
           parameters)) {
    state.handedOut(row[1], row[2], row[3]);
    recorded = true;
    const std::int64_t batch = integerOf(row[0]), block = integerOf(row[1]);
    const std::uint64_t first = unsignedOf(row[2], "a run's position"), count = unsignedOf(row[3], "a run");
    for (std::uint64_t position = first; position < first + count; ++position) {
      units.push_back({batch, integerOf(row[4]) != 0, {}, 0, block, position});
    }
  }
  // A tag may also label a batch that took nothing (a release's); that is not a holding.
  if (!recorded) {
    recorded = !session.run("SELECT 1 FROM ledger_batches WHERE tag = $1 LIMIT 1", parameters).empty();
  }
  // Only what is still held; a few queries per run, not per position.
  std::vector<TakenUnit> held;
  for (std::size_t i = 0; i < units.size();) {
    std::size_t end = i;
    while (end < units.size() && units[end].batch == units[i].batch && units[end].block == units[i].block &&
           units[end].position == units[i].position + (end - i)) {
      ++end;
    }
    const auto released = releasedRanges(session, units[i].block, units[i].position, end - i, units[i].batch);
    for (std::size_t k = i; k < end; ++k) {
      const std::uint64_t position = units[k].position;
      const bool gone = std::any_of(released.begin(), released.end(),
                                    [&](const auto& range) { return range.first <= position && position < range.second; });
      if (gone) continue;
      if (units[k].reissued) addReleaseOf(session, units[k]);
      held.push_back(units[k]);
    }
    i = end;
  }
  std::sort(held.begin(), held.end(), [](const TakenUnit& a, const TakenUnit& b) { return a.order() < b.order(); });
  TagHolding holding;
  holding.recorded = recorded;
  for (const TakenUnit& unit : held) holding.held.push_back(state.block(unit.block).baseAt(unit.position));
  return holding;
}

}  // namespace macbatch::ledger
