#include "ledger/ledger.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "ledger/block_units.h"
#include "ledger/calendar.h"
#include "ledger/holdings.h"
#include "ledger/schema.h"

namespace macbatch::ledger {
namespace {

using Parameters = std::vector<SqlValue>;

SqlValue integer(std::uint64_t value) { return static_cast<std::int64_t>(value); }

std::string keyText(const std::array<std::uint64_t, 4>& key) {
  std::string text;
  for (const std::uint64_t word : key) {
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(word));
    text += buffer;
  }
  return text;
}

std::array<std::uint64_t, 4> keyOf(const std::string& text) {
  std::array<std::uint64_t, 4> key{};
  for (std::size_t i = 0; i < key.size() && text.size() >= 16 * (i + 1); ++i) {
    key[i] = std::stoull(text.substr(16 * i, 16), nullptr, 16);
  }
  return key;
}

std::string addressText(MacAddress address) { return formatMacAddress(address, MacFormat::colon); }

std::int64_t nextId(SqlSession& session, const char* table) {
  const std::string sql = std::string("SELECT coalesce(max(id), 0) + 1 FROM ") + table;
  return integerOf(session.run(sql).at(0).at(0));
}

std::int64_t addBatch(SqlSession& session, const char* kind, const std::optional<std::string>& tag,
                      const Actor& actor) {
  const std::int64_t id = nextId(session, "ledger_batches");
  const Parameters parameters = {id,         std::string(kind), tag ? SqlValue(*tag) : SqlValue(nullptr),
                                 actor.time, actor.user,        actor.host};
  session.run(
      "INSERT INTO ledger_batches (id, kind, tag, time, user_name, host) VALUES ($1, $2, $3, $4, $5, $6)",
      parameters);
  return id;
}

void appendLog(SqlSession& session, const Actor& actor) {
  const Parameters parameters = {
      nextId(session, "ledger_log"), actor.time, actor.user, actor.host, actor.version, actor.commandLine};
  session.run(
      "INSERT INTO ledger_log (id, time, user_name, host, version, command) VALUES ($1, $2, $3, $4, $5, $6)",
      parameters);
}

struct BlockCursor {
  std::uint64_t cursor = 0;
  std::uint64_t skipped = 0;  // positions passed over because an imported address lies in their unit
};

std::map<std::int64_t, BlockCursor> loadCursors(SqlSession& session) {
  std::map<std::int64_t, BlockCursor> cursors;
  for (const SqlRow& row : session.run("SELECT id, cursor, skipped FROM ledger_blocks")) {
    cursors[integerOf(row[0])] = {static_cast<std::uint64_t>(integerOf(row[1])),
                                  static_cast<std::uint64_t>(integerOf(row[2]))};
  }
  return cursors;
}

struct ImportedAddress {
  MacAddress address;
  bool unitWasTaken;
};

std::vector<ImportedAddress> loadImports(SqlSession& session) {
  std::vector<ImportedAddress> imports;
  for (const SqlRow& row :
       session.run("SELECT address, unit_was_taken FROM ledger_imports ORDER BY address")) {
    imports.push_back({static_cast<MacAddress>(integerOf(row[0])), integerOf(row[1]) != 0});
  }
  return imports;
}

bool unitHoldsImport(const std::vector<ImportedAddress>& imports, MacAddress base, std::uint64_t step) {
  const auto found = std::lower_bound(imports.begin(), imports.end(), base,
                                      [](const ImportedAddress& i, MacAddress a) { return i.address < a; });
  return found != imports.end() && found->address < base + step;
}

// Units not yet handed out whose addresses are all free: those ahead of the cursor, less those an
// import will make the cursor pass over.
std::uint64_t freeUnitsOf(const BlockUnits& units, const BlockCursor& cursor,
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

void checkTagsAreNew(SqlSession& session, const AllocationRequest& request) {
  if (request.again) return;
  std::vector<std::string> tags = request.unitTags;
  if (request.batchTag) tags.push_back(*request.batchTag);
  std::set<std::string> seen;
  for (const std::string& tag : tags) {
    const Parameters parameters = {tag};
    const bool recorded =
        !seen.insert(tag).second ||
        !session.run("SELECT 1 FROM ledger_unit_tags WHERE tag = $1 LIMIT 1", parameters).empty() ||
        !session.run("SELECT 1 FROM ledger_batches WHERE tag = $1 LIMIT 1", parameters).empty();
    if (recorded)
      throw LedgerError("the tag '" + tag +
                        "' is already in the ledger (give --again to give it a new unit)");
  }
}

struct Located {
  const BlockUnits* units;
  std::uint64_t position;
};

}  // namespace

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

class LedgerWork {
 public:
  LedgerWork(SqlSession& session, const LedgerSetup& setup) : session_(session), setup_(setup) {
    std::int64_t id = 1;
    for (const MacBlock& block : setup.blocks) blocks_.emplace_back(id++, block, setup);
  }

  std::optional<Located> locate(MacAddress address) const {
    for (const BlockUnits& units : blocks_) {
      if (!units.block().contains(address)) continue;
      const auto index = units.unitIndexOf(address);
      if (!index) return std::nullopt;
      const BlockCursor cursor = cursors_.at(units.id());
      const auto position = units.positionOf(*index, cursor.cursor);
      if (!position) return std::nullopt;
      return Located{&units, *position};
    }
    return std::nullopt;
  }

  void load() { cursors_ = loadCursors(session_); }

  // Units not yet handed out whose addresses are all free, and, when the ledger reissues, released
  // units out of the quarantine that hold no imported address.
  std::uint64_t freeUnits(const BlockUnits& units, const std::vector<ImportedAddress>& imports,
                          const OutOfQuarantine* reissuable) const {
    const BlockCursor& cursor = cursors_.at(units.id());
    std::uint64_t free = freeUnitsOf(units, cursor, imports);
    if (reissuable == nullptr) return free;
    free += reissuable->count(units.id());
    std::set<std::uint64_t> blocked;
    for (const ImportedAddress& imported : imports) {
      if (!imported.unitWasTaken) continue;
      const auto index = units.unitIndexOf(imported.address);
      const auto position = index ? units.positionOf(*index, cursor.cursor) : std::nullopt;
      if (position && reissuable->contains(units.id(), *position)) blocked.insert(*position);
    }
    return free - blocked.size();
  }

  std::vector<BlockUnits> blocks_;
  std::map<std::int64_t, BlockCursor> cursors_;

 private:
  SqlSession& session_;
  const LedgerSetup& setup_;
};

Ledger Ledger::create(Store& store, const LedgerSetup& setup, const Actor& actor) {
  const int version = store.schemaVersion();
  if (version != 0)
    throw LedgerError("there is already something in " + store.name() + "; a ledger needs its own");
  if (setup.blocks.empty()) throw LedgerError("a ledger needs at least one block");
  for (std::size_t i = 0; i < setup.blocks.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (setup.blocks[i].overlaps(setup.blocks[j])) {
        throw LedgerError("the blocks " + formatMacBlock(setup.blocks[j]) + " and " +
                          formatMacBlock(setup.blocks[i]) + " overlap");
      }
    }
    if (BlockUnits(1, setup.blocks[i], setup).unitCount() == 0) {
      throw LedgerError("the block " + formatMacBlock(setup.blocks[i]) + " holds no whole unit of " +
                        std::to_string(setup.step) + " aligned addresses");
    }
  }
  store.write([&](SqlSession& session) {
    createTables(session);
    const std::pair<const char*, std::string> meta[] = {
        {"order", setup.order == Order::random ? "random" : "sequential"},
        {"step", std::to_string(setup.step)},
        {"key", keyText(setup.key)},
        {"reuse_after_days", setup.reuseAfterDays ? std::to_string(*setup.reuseAfterDays) : ""},
    };
    for (const auto& [name, value] : meta) {
      if (value.empty()) continue;
      const Parameters parameters = {std::string(name), value};
      session.run("INSERT INTO ledger_meta (name, value) VALUES ($1, $2)", parameters);
    }
    std::int64_t id = 1;
    for (const MacBlock& block : setup.blocks) {
      const Parameters parameters = {id++, integer(block.first), integer(block.last)};
      session.run(
          "INSERT INTO ledger_blocks (id, first_address, last_address, cursor, skipped) VALUES ($1, $2, $3, "
          "0, 0)",
          parameters);
    }
    appendLog(session, actor);
    store.setSchemaVersion(session, ledgerSchemaVersion);
  });
  return Ledger(store, setup);
}

Ledger Ledger::open(Store& store) {
  const int version = store.schemaVersion();
  if (version > ledgerSchemaVersion) {
    throw LedgerError(store.name() + " was made by a newer macbatch-cli (ledger version " +
                      std::to_string(version) + "; this one knows up to " +
                      std::to_string(ledgerSchemaVersion) + ")");
  }
  if (version <= 0) throw LedgerError(store.name() + " is not a ledger");
  LedgerSetup setup;
  store.read([&](SqlSession& session) {
    setup = {};
    for (const SqlRow& row : session.run("SELECT name, value FROM ledger_meta")) {
      const std::string name = textOf(row[0]), value = textOf(row[1]);
      if (name == "order") setup.order = value == "random" ? Order::random : Order::sequential;
      if (name == "step") setup.step = std::stoull(value);
      if (name == "key") setup.key = keyOf(value);
      if (name == "reuse_after_days") setup.reuseAfterDays = std::stoull(value);
    }
    for (const SqlRow& row :
         session.run("SELECT first_address, last_address FROM ledger_blocks ORDER BY id")) {
      setup.blocks.push_back(
          {static_cast<MacAddress>(integerOf(row[0])), static_cast<MacAddress>(integerOf(row[1]))});
    }
  });
  if (setup.step == 0 || setup.blocks.empty())
    throw LedgerError(store.name() + " is damaged: its setup is missing");
  return Ledger(store, std::move(setup));
}

std::optional<OutOfQuarantine> Ledger::outOfQuarantine(SqlSession& session, const std::string& now) const {
  if (!setup_.reuseAfterDays) return std::nullopt;
  const std::optional<std::string> cutoff = reissueCutoff(now, *setup_.reuseAfterDays);
  if (!cutoff) return std::nullopt;
  return OutOfQuarantine(session, *cutoff);
}

Allocation Ledger::allocate(const AllocationRequest& request, const Actor& actor) {
  const std::uint64_t wanted = request.unitTags.empty() ? request.units : request.unitTags.size();
  Allocation allocation;
  store_->write([&](SqlSession& session) {
    allocation = {};
    allocation.step = setup_.step;
    checkTagsAreNew(session, request);
    LedgerWork work(session, setup_);
    work.load();
    const std::vector<ImportedAddress> imports = loadImports(session);
    allocation.batch = addBatch(session, "allocate", request.batchTag, actor);
    allocation.bases.reserve(wanted);
    std::vector<std::pair<std::int64_t, std::uint64_t>> unitPlaces;  // block and position of each unit
    for (const BlockUnits& units : work.blocks_) {
      BlockCursor& cursor = work.cursors_[units.id()];
      std::uint64_t runStart = cursor.cursor;
      const auto closeRun = [&] {
        if (cursor.cursor == runStart) return;
        const Parameters parameters = {allocation.batch, units.id(), integer(runStart),
                                       integer(cursor.cursor - runStart)};
        session.run(
            "INSERT INTO ledger_runs (batch_id, block_id, position, count, reissued) VALUES ($1, $2, $3, $4, "
            "0)",
            parameters);
      };
      const std::uint64_t cursorBefore = cursor.cursor;
      while (allocation.bases.size() < wanted && cursor.cursor < units.unitCount()) {
        const MacAddress base = units.baseAt(cursor.cursor);
        if (!imports.empty() && unitHoldsImport(imports, base, setup_.step)) {
          closeRun();
          ++cursor.skipped;
          runStart = ++cursor.cursor;
          continue;
        }
        allocation.bases.push_back(base);
        if (!request.unitTags.empty()) unitPlaces.emplace_back(units.id(), cursor.cursor);
        ++cursor.cursor;
      }
      closeRun();
      if (cursor.cursor != cursorBefore) {
        const Parameters parameters = {integer(cursor.cursor), integer(cursor.skipped), units.id()};
        session.run("UPDATE ledger_blocks SET cursor = $1, skipped = $2 WHERE id = $3", parameters);
      }
    }
    std::optional<OutOfQuarantine> reissuable = outOfQuarantine(session, actor.time);
    if (reissuable && allocation.bases.size() < wanted) {
      reissuable->forEach([&](std::int64_t block, std::uint64_t position) {
        const BlockUnits& units = work.blocks_.at(static_cast<std::size_t>(block - 1));
        const MacAddress base = units.baseAt(position);
        if (unitHoldsImport(imports, base, setup_.step)) return true;
        allocation.bases.push_back(base);
        if (!request.unitTags.empty()) unitPlaces.emplace_back(block, position);
        const Parameters parameters = {allocation.batch, block, integer(position)};
        session.run(
            "INSERT INTO ledger_runs (batch_id, block_id, position, count, reissued) VALUES ($1, $2, $3, 1, "
            "1)",
            parameters);
        return allocation.bases.size() < wanted;
      });
      reissuable = outOfQuarantine(session, actor.time);
    }
    for (const BlockUnits& units : work.blocks_) {
      allocation.freeUnits += work.freeUnits(units, imports, reissuable ? &*reissuable : nullptr);
    }
    if (allocation.bases.size() < wanted) {
      throw LedgerError("the ledger has " + std::to_string(allocation.bases.size()) + " free units; " +
                        std::to_string(wanted) + " were asked for, so none were taken");
    }
    for (std::size_t i = 0; i < request.unitTags.size(); ++i) {
      const Parameters parameters = {request.unitTags[i], allocation.batch, unitPlaces[i].first,
                                     integer(unitPlaces[i].second)};
      session.run("INSERT INTO ledger_unit_tags (tag, batch_id, block_id, position) VALUES ($1, $2, $3, $4)",
                  parameters);
    }
    allocation.tags = request.unitTags;
    appendLog(session, actor);
  });
  return allocation;
}

namespace {

// Releases what the batch's runs still hold.
void releaseRuns(SqlSession& session, std::int64_t releaseBatch, const std::vector<SqlRow>& runs) {
  for (const SqlRow& row : runs) {
    releaseHolding(session, releaseBatch, integerOf(row[3]), integerOf(row[0]),
                   static_cast<std::uint64_t>(integerOf(row[1])),
                   static_cast<std::uint64_t>(integerOf(row[2])));
  }
}

}  // namespace

void Ledger::releaseAddresses(const std::vector<MacAddress>& addresses, const Actor& actor) {
  store_->write([&](SqlSession& session) {
    LedgerWork work(session, setup_);
    work.load();
    const std::int64_t batch = addBatch(session, "release", std::nullopt, actor);
    for (const MacAddress address : addresses) {
      const std::optional<Located> found = work.locate(address);
      const std::optional<std::int64_t> holder =
          found ? holderAt(session, found->units->id(), found->position) : std::nullopt;
      if (!holder) {
        throw LedgerError(addressText(address) +
                          " was never allocated from this ledger; nothing was released");
      }
      releaseHolding(session, batch, *holder, found->units->id(), found->position, 1);
    }
    appendLog(session, actor);
  });
}

void Ledger::releaseTag(const std::string& tag, const Actor& actor) {
  store_->write([&](SqlSession& session) {
    const std::int64_t batch = addBatch(session, "release", std::nullopt, actor);
    const Parameters parameters = {tag};
    const std::vector<SqlRow> units = session.run(
        "SELECT block_id, position, 1, batch_id FROM ledger_unit_tags WHERE tag = $1", parameters);
    const std::vector<SqlRow> runs = session.run(
        "SELECT r.block_id, r.position, r.count, r.batch_id FROM ledger_runs r JOIN "
        "ledger_batches b ON b.id = r.batch_id WHERE b.tag = $1",
        parameters);
    const std::size_t found = units.size() + runs.size();
    releaseRuns(session, batch, units);
    releaseRuns(session, batch, runs);
    if (found == 0) throw LedgerError("no unit carries the tag '" + tag + "'; nothing was released");
    appendLog(session, actor);
  });
}

void Ledger::releaseBatch(std::int64_t batchId, const Actor& actor) {
  store_->write([&](SqlSession& session) {
    const Parameters parameters = {batchId};
    const std::vector<SqlRow> runs = session.run(
        "SELECT block_id, position, count, batch_id FROM ledger_runs WHERE batch_id = $1", parameters);
    if (runs.empty()) {
      throw LedgerError("batch " + std::to_string(batchId) + " allocated nothing; nothing was released");
    }
    releaseRuns(session, addBatch(session, "release", std::nullopt, actor), runs);
    appendLog(session, actor);
  });
}

void Ledger::importAddresses(const std::vector<MacAddress>& addresses, const Actor& actor) {
  store_->write([&](SqlSession& session) {
    LedgerWork work(session, setup_);
    work.load();
    const std::int64_t batch = addBatch(session, "import", std::nullopt, actor);
    std::set<MacAddress> seen;
    for (const MacAddress address : addresses) {
      const Parameters known = {integer(address)};
      if (!seen.insert(address).second ||
          !session.run("SELECT 1 FROM ledger_imports WHERE address = $1", known).empty()) {
        continue;
      }
      const bool unitWasTaken = work.locate(address).has_value();
      const Parameters parameters = {integer(address), batch, std::int64_t{unitWasTaken}};
      session.run("INSERT INTO ledger_imports (address, batch_id, unit_was_taken) VALUES ($1, $2, $3)",
                  parameters);
    }
    appendLog(session, actor);
  });
}

namespace {

constexpr std::int64_t rateWindowDays = 30;

}  // namespace

std::vector<BlockStatus> Ledger::status(const std::string& now) {
  const std::string today = now.substr(0, 10);
  std::vector<BlockStatus> statuses;
  store_->read([&](SqlSession& session) {
    statuses.clear();
    LedgerWork work(session, setup_);
    work.load();
    const std::vector<ImportedAddress> imports = loadImports(session);
    const Parameters since = {dayAfter(today, -rateWindowDays).value_or(today)};
    const std::optional<OutOfQuarantine> reissuable = outOfQuarantine(session, now);
    for (const BlockUnits& units : work.blocks_) {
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
      status.free = work.freeUnits(units, imports, reissuable ? &*reissuable : nullptr) * setup_.step;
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

struct BatchInfo {
  std::string tag, time, user, host;
};

BatchInfo batchInfo(SqlSession& session, std::int64_t batch) {
  const Parameters parameters = {batch};
  const std::vector<SqlRow> rows =
      session.run("SELECT tag, time, user_name, host FROM ledger_batches WHERE id = $1", parameters);
  if (rows.empty()) return {};
  return {textOf(rows[0][0]), textOf(rows[0][1]), textOf(rows[0][2]), textOf(rows[0][3])};
}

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
    LedgerWork work(session, setup_);
    work.load();
    if (const std::optional<Located> located = work.locate(address)) {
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
    LedgerWork work(session, setup_);
    const Parameters parameters = {tag};
    for (const SqlRow& row : session.run(
             "SELECT block_id, position, batch_id FROM ledger_unit_tags WHERE tag = $1 ORDER BY batch_id",
             parameters)) {
      const BlockUnits& units = work.blocks_.at(static_cast<std::size_t>(integerOf(row[0]) - 1));
      found.push_back(unitRecord(session, units, static_cast<std::uint64_t>(integerOf(row[1])),
                                 integerOf(row[2]), setup_.step));
    }
    for (const SqlRow& row : session.run(
             "SELECT r.block_id, r.position, r.count, r.batch_id FROM ledger_runs r JOIN ledger_batches b "
             "ON b.id = r.batch_id WHERE b.tag = $1 ORDER BY r.batch_id, r.block_id, r.position",
             parameters)) {
      const BlockUnits& units = work.blocks_.at(static_cast<std::size_t>(integerOf(row[0]) - 1));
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
    LedgerWork work(session, setup_);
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
      const BlockUnits& units = work.blocks_.at(static_cast<std::size_t>(block - 1));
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

std::int64_t integerOf(const SqlValue& value) {
  if (const std::int64_t* number = std::get_if<std::int64_t>(&value)) return *number;
  if (const std::string* text = std::get_if<std::string>(&value)) return std::stoll(*text);
  return 0;
}

std::string textOf(const SqlValue& value) {
  if (const std::string* text = std::get_if<std::string>(&value)) return *text;
  if (const std::int64_t* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
  return {};
}

}  // namespace macbatch::ledger
