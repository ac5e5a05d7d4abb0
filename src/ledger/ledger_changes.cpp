// What changes a ledger: allocations, releases and imports, each one write transaction with its
// batch and its line in the audit log.
#include <set>

#include "ledger/block_state.h"
#include "ledger/journal.h"
#include "ledger/ledger.h"
#include "ledger/sql_values.h"
#include "ledger/take_units.h"

namespace macbatch::ledger {
namespace {

std::string addressText(MacAddress address) { return formatMacAddress(address, MacFormat::colon); }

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

// Releases what the batch's runs still hold.
void releaseRuns(SqlSession& session, std::int64_t releaseBatch, const std::vector<SqlRow>& runs) {
  for (const SqlRow& row : runs) {
    releaseHolding(session, releaseBatch, integerOf(row[3]), integerOf(row[0]),
                   static_cast<std::uint64_t>(integerOf(row[1])),
                   static_cast<std::uint64_t>(integerOf(row[2])));
  }
}

}  // namespace

Allocation Ledger::allocate(const AllocationRequest& request, const Actor& actor) {
  const std::uint64_t wanted = request.unitTags.empty() ? request.units : request.unitTags.size();
  Allocation allocation;
  store_->write([&](SqlSession& session) {
    allocation = {};
    allocation.step = setup_.step;
    checkTagsAreNew(session, request);
    BlockState state(session, setup_);
    const std::vector<ImportedAddress> imports = loadImports(session);
    allocation.batch = addBatch(session, "allocate", request.batchTag, actor);
    TakenUnits taken;
    taken.keepPlaces = !request.unitTags.empty();
    taken.bases.reserve(wanted);
    takeFreshUnits(session, state, imports, allocation.batch, wanted, taken);
    std::optional<OutOfQuarantine> reissuable =
        reissuableAt(session, setup_.reuseAfterDays, session.recordTime(actor.time));
    if (reissuable && taken.bases.size() < wanted) {
      takeReissuedUnits(session, state, *reissuable, imports, allocation.batch, wanted, taken);
      reissuable = reissuableAt(session, setup_.reuseAfterDays, session.recordTime(actor.time));
    }
    for (const BlockUnits& units : state.blocks()) {
      allocation.freeUnits += state.freeUnits(units, imports, reissuable ? &*reissuable : nullptr);
    }
    if (taken.bases.size() < wanted) {
      throw LedgerError("the ledger has " + std::to_string(taken.bases.size()) + " free units; " +
                        std::to_string(wanted) + " were asked for, so none were taken");
    }
    for (std::size_t i = 0; i < request.unitTags.size(); ++i) {
      const Parameters parameters = {request.unitTags[i], allocation.batch, taken.places[i].first,
                                     integer(taken.places[i].second)};
      session.run("INSERT INTO ledger_unit_tags (tag, batch_id, block_id, position) VALUES ($1, $2, $3, $4)",
                  parameters);
    }
    allocation.bases = std::move(taken.bases);
    allocation.tags = request.unitTags;
    appendLog(session, actor);
  });
  return allocation;
}

void Ledger::releaseAddresses(const std::vector<MacAddress>& addresses, const Actor& actor) {
  store_->write([&](SqlSession& session) {
    const BlockState state(session, setup_);
    const std::int64_t batch = addBatch(session, "release", std::nullopt, actor);
    for (const MacAddress address : addresses) {
      const std::optional<Located> found = state.locate(address);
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
    const BlockState state(session, setup_);
    const std::int64_t batch = addBatch(session, "import", std::nullopt, actor);
    std::set<MacAddress> seen;
    for (const MacAddress address : addresses) {
      const Parameters known = {integer(address)};
      if (!seen.insert(address).second ||
          !session.run("SELECT 1 FROM ledger_imports WHERE address = $1", known).empty()) {
        continue;
      }
      const bool unitWasTaken = state.locate(address).has_value();
      const Parameters parameters = {integer(address), batch, std::int64_t{unitWasTaken}};
      session.run("INSERT INTO ledger_imports (address, batch_id, unit_was_taken) VALUES ($1, $2, $3)",
                  parameters);
    }
    appendLog(session, actor);
  });
}

}  // namespace macbatch::ledger
