// What a ledger reports: its status, the units of an address or a tag, every unit, and the log.
#include <map>
#include <tuple>

#include "ledger/block_state.h"
#include "ledger/calendar.h"
#include "ledger/journal.h"
#include "ledger/ledger.h"
#include "ledger/sql_values.h"

namespace macbatch::ledger {

const char* stateName(UnitState state) {
  switch (state) {
    case UnitState::imported:
      return "imported";
    case UnitState::released:
      return "released";
    case UnitState::allocated:
      break;
  }
  return "allocated";
}

namespace {

constexpr std::int64_t rateWindowDays = 30;

}  // namespace

std::vector<BlockStatus> Ledger::status(const std::string& now) {
  const std::string today = now.substr(0, 10);
  std::vector<BlockStatus> statuses;
  store_->read([&](SqlSession& session) {
    statuses.clear();
    const BlockState state(session, setup_);
    const std::vector<ImportedAddress> imports = loadImports(session);
    const Parameters since = {dayAfter(today, -rateWindowDays).value_or(today)};
    const std::optional<OutOfQuarantine> reissuable = reissuableAt(session, setup_.reuseAfterDays, now);
    for (const BlockUnits& units : state.blocks()) {
      BlockStatus status;
      status.block = units.block();
      status.size = units.block().size();
      const Parameters block = {units.id()};
      const auto sum = [&](const char* sql, const Parameters& parameters) {
        return static_cast<std::uint64_t>(integerOf(session.run(sql, parameters).at(0).at(0))) * setup_.step;
      };
      // Each holding ends in at most one release, and a unit is taken again only from a release: the
      // units held now are those handed out less those returned, and those returned and not handed
      // out again are the released ones, so that a reissued unit counts once, as allocated.
      const std::uint64_t handedOut =
          sum("SELECT coalesce(sum(count), 0) FROM ledger_runs WHERE block_id = $1", block);
      const std::uint64_t returned =
          sum("SELECT coalesce(sum(count), 0) FROM ledger_releases WHERE block_id = $1", block);
      status.allocated = handedOut - returned;
      status.released =
          returned - sum("SELECT count(*) FROM ledger_runs WHERE block_id = $1 AND reissued = 1", block);
      for (const ImportedAddress& imported : imports)
        status.imported += units.block().contains(imported.address);
      status.free = state.freeUnits(units, imports, reissuable ? &*reissuable : nullptr) * setup_.step;
      const Parameters recent = {units.id(), since[0]};
      const std::uint64_t lately = sum(
          "SELECT coalesce(sum(r.count), 0) FROM ledger_runs r JOIN ledger_batches b ON b.id = r.batch_id "
          "WHERE r.block_id = $1 AND b.time >= $2",
          recent);
      if (lately > 0) {
        const std::uint64_t days = (status.free * rateWindowDays + lately - 1) / lately;
        status.runsOutOn = dayAfter(today, static_cast<std::int64_t>(days));
      }
      statuses.push_back(std::move(status));
    }
  });
  return statuses;
}

namespace {

UnitRecord unitRecord(SqlSession& session, const BlockUnits& units, std::uint64_t position,
                      std::int64_t batch, std::uint64_t step) {
  const BatchInfo info = batchInfo(session, batch);
  UnitRecord record{
      units.baseAt(position),
      step,
      info.tag,
      batch,
      releasedSince(session, units.id(), position, batch) ? UnitState::released : UnitState::allocated,
      info.time,
      info.user,
      info.host};
  const Parameters place = {units.id(), integer(position), batch};
  const std::vector<SqlRow> tags = session.run(
      "SELECT tag FROM ledger_unit_tags WHERE block_id = $1 AND position = $2 AND batch_id = $3", place);
  if (!tags.empty()) record.tag = textOf(tags[0][0]);
  return record;
}

std::optional<UnitRecord> importRecord(SqlSession& session, MacAddress address) {
  const Parameters parameters = {integer(address)};
  const std::vector<SqlRow> rows =
      session.run("SELECT batch_id FROM ledger_imports WHERE address = $1", parameters);
  if (rows.empty()) return std::nullopt;
  const BatchInfo info = batchInfo(session, integerOf(rows[0][0]));
  return UnitRecord{address,   1,         "",       integerOf(rows[0][0]), UnitState::imported,
                    info.time, info.user, info.host};
}

}  // namespace

std::vector<UnitRecord> Ledger::findAddress(MacAddress address) {
  std::vector<UnitRecord> found;
  store_->read([&](SqlSession& session) {
    found.clear();
    const BlockState state(session, setup_);
    if (const std::optional<Located> located = state.locate(address)) {
      const std::int64_t block = located->units->id();
      if (const auto fresh = freshHolderAt(session, block, located->position)) {
        std::vector<std::int64_t> holders = reissuesAt(session, block, located->position);
        holders.insert(holders.begin(), *fresh);
        for (const std::int64_t batch : holders) {
          found.push_back(unitRecord(session, *located->units, located->position, batch, setup_.step));
        }
      }
    }
    if (auto imported = importRecord(session, address)) found.push_back(std::move(*imported));
  });
  return found;
}

std::vector<UnitRecord> Ledger::findTag(const std::string& tag) {
  std::vector<UnitRecord> found;
  store_->read([&](SqlSession& session) {
    found.clear();
    const BlockState state(session, setup_);
    const Parameters parameters = {tag};
    for (const SqlRow& row : session.run(
             "SELECT block_id, position, batch_id FROM ledger_unit_tags WHERE tag = $1 ORDER BY batch_id",
             parameters)) {
      const BlockUnits& units = state.block(integerOf(row[0]));
      found.push_back(unitRecord(session, units, static_cast<std::uint64_t>(integerOf(row[1])),
                                 integerOf(row[2]), setup_.step));
    }
    for (const SqlRow& row : session.run(
             "SELECT r.block_id, r.position, r.count, r.batch_id FROM ledger_runs r JOIN ledger_batches b "
             "ON b.id = r.batch_id WHERE b.tag = $1 ORDER BY r.batch_id, r.block_id, r.position",
             parameters)) {
      const BlockUnits& units = state.block(integerOf(row[0]));
      const std::uint64_t first = static_cast<std::uint64_t>(integerOf(row[1]));
      for (std::uint64_t position = first; position < first + static_cast<std::uint64_t>(integerOf(row[2]));
           ++position) {
        found.push_back(unitRecord(session, units, position, integerOf(row[3]), setup_.step));
      }
    }
  });
  return found;
}

void Ledger::forEachUnit(const std::function<void(const UnitRecord&)>& visit) {
  store_->read([&](SqlSession& session) {
    const BlockState state(session, setup_);
    std::map<std::int64_t, BatchInfo> batches;
    for (const SqlRow& row : session.run("SELECT id, tag, time, user_name, host FROM ledger_batches")) {
      batches[integerOf(row[0])] = {textOf(row[1]), textOf(row[2]), textOf(row[3]), textOf(row[4])};
    }
    std::map<std::tuple<std::int64_t, std::uint64_t, std::int64_t>, std::string> unitTags;
    for (const SqlRow& row : session.run("SELECT block_id, position, batch_id, tag FROM ledger_unit_tags")) {
      unitTags[{integerOf(row[0]), static_cast<std::uint64_t>(integerOf(row[1])), integerOf(row[2])}] =
          textOf(row[3]);
    }
    struct Release {
      std::uint64_t from, to;
      std::int64_t batch;
    };
    std::map<std::int64_t, std::vector<Release>> releases;  // by block
    for (const SqlRow& row : session.run("SELECT block_id, position, count, batch_id FROM ledger_releases")) {
      const std::uint64_t from = static_cast<std::uint64_t>(integerOf(row[1]));
      releases[integerOf(row[0])].push_back(
          {from, from + static_cast<std::uint64_t>(integerOf(row[2])), integerOf(row[3])});
    }
    const auto released = [&](std::int64_t block, std::uint64_t position, std::int64_t holder) {
      for (const Release& release : releases[block]) {
        if (release.from <= position && position < release.to && release.batch > holder) return true;
      }
      return false;
    };
    for (const SqlRow& row : session.run("SELECT batch_id, block_id, position, count FROM ledger_runs ORDER "
                                         "BY batch_id, block_id, position")) {
      const std::int64_t batch = integerOf(row[0]), block = integerOf(row[1]);
      const BlockUnits& units = state.block(block);
      const BatchInfo& info = batches[batch];
      const std::uint64_t first = static_cast<std::uint64_t>(integerOf(row[2]));
      for (std::uint64_t position = first; position < first + static_cast<std::uint64_t>(integerOf(row[3]));
           ++position) {
        const auto tag = unitTags.find({block, position, batch});
        visit({units.baseAt(position), setup_.step, tag != unitTags.end() ? tag->second : info.tag, batch,
               released(block, position, batch) ? UnitState::released : UnitState::allocated, info.time,
               info.user, info.host});
      }
    }
    for (const SqlRow& row : session.run("SELECT address, batch_id FROM ledger_imports ORDER BY address")) {
      const BatchInfo& info = batches[integerOf(row[1])];
      visit({static_cast<MacAddress>(integerOf(row[0])), 1, "", integerOf(row[1]), UnitState::imported,
             info.time, info.user, info.host});
    }
  });
}

std::vector<LogEntry> Ledger::log() {
  std::vector<LogEntry> entries;
  store_->read([&](SqlSession& session) {
    entries.clear();
    for (const SqlRow& row :
         session.run("SELECT time, user_name, host, version, command FROM ledger_log ORDER BY id")) {
      entries.push_back({textOf(row[0]), textOf(row[1]), textOf(row[2]), textOf(row[3]), textOf(row[4])});
    }
  });
  return entries;
}

}  // namespace macbatch::ledger
