// What changes a ledger: allocations, releases and imports, each one write transaction with its
// batch and its line in the audit log.
#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "core/quoted_text.h"
#include "ledger/block_state.h"
#include "ledger/held_units.h"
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
  std::map<std::string, std::size_t> seen;  // the first place of each tag in the request
  for (std::size_t place = 0; place < tags.size(); ++place) {
    const std::string& tag = tags[place];
    if (const auto [first, added] = seen.emplace(tag, place); !added) {
      throw LedgerError("the tag " + quotedText(tag) + " is given twice in this request (tags " +
                        std::to_string(first->second + 1) + " and " + std::to_string(place + 1) +
                        "); nothing was allocated");
    }
    const Parameters parameters = {tag};
    const bool recorded =
        !session.run("SELECT 1 FROM ledger_unit_tags WHERE tag = $1 LIMIT 1", parameters).empty() ||
        !session.run("SELECT 1 FROM ledger_batches WHERE tag = $1 LIMIT 1", parameters).empty();
    // Under `once` a tag that names the request's units and holds none was given back.
    const bool namesUnits = place < request.unitTags.size() || request.unitTags.empty();
    if (recorded && request.once && namesUnits) {
      throw LedgerError("the tag " + quotedText(tag) +
                        " holds no unit now: each it had was released (give --again to give it a new one); "
                        "nothing was allocated");
    }
    if (recorded)
      throw LedgerError("the tag " + quotedText(tag) +
                        " is already in the ledger (give --again to give it a new unit)");
  }
}

// Why an address cannot be imported, if it cannot: a unit can hold it only if a block does.
std::optional<std::string> importFault(const LedgerSetup& setup, MacAddress address) {
  const std::string text = addressText(address);
  if (address == macAddressMask) return text + " is the broadcast address";
  if (isMulticast(address)) return text + " is a multicast address";
  for (const MacBlock& block : setup.blocks) {
    if (block.contains(address)) return std::nullopt;
  }
  return text + " lies in no block of this ledger";
}

LedgerError notEnoughFree(std::uint64_t free, std::uint64_t wanted) {
  return LedgerError("the ledger has " + std::to_string(free) + " free units; " + std::to_string(wanted) +
                     " were asked for, so none were taken");
}

// Releases what the batch's runs (block, position, count, batch) still hold.
void releaseRuns(SqlSession& session, const BlockState& state, std::int64_t releaseBatch,
                 const std::vector<SqlRow>& runs) {
  for (const SqlRow& row : runs) {
    state.handedOut(row[0], row[1], row[2]);
    releaseHolding(session, releaseBatch, integerOf(row[3]), integerOf(row[0]),
                   static_cast<std::uint64_t>(integerOf(row[1])),
                   static_cast<std::uint64_t>(integerOf(row[2])));
  }
}

}  // namespace

namespace {

// With `once`: what each tag of the request holds already (one list per unit tag, or one for the
// batch's tag), and the request narrowed to the units still to take.
struct Holdings {
  std::vector<std::vector<MacAddress>> held;
  AllocationRequest rest;
  std::uint64_t wanted = 0;
};

Holdings holdingsOf(SqlSession& session, const BlockState& state, const AllocationRequest& request) {
  Holdings holdings{{}, request, request.unitTags.empty() ? request.units : request.unitTags.size()};
  if (!request.once) return holdings;
  if (request.unitTags.empty()) {
    if (!request.batchTag) throw LedgerError("a request made once needs a tag; nothing was allocated");
    holdings.held.push_back(holdingOfTag(session, state, *request.batchTag).held);
    const std::size_t count = holdings.held[0].size();
    if (count != 0 && count != request.units) {
      throw LedgerError("the tag " + quotedText(*request.batchTag) + " holds " + std::to_string(count) +
                        (count == 1 ? " unit" : " units") + ", not the " + std::to_string(request.units) +
                        " asked for; nothing was allocated");
    }
    if (count != 0) holdings.wanted = 0;
    return holdings;
  }
  holdings.rest.unitTags.clear();
  for (const std::string& tag : request.unitTags) {
    holdings.held.push_back(holdingOfTag(session, state, tag).held);
    if (holdings.held.back().empty()) holdings.rest.unitTags.push_back(tag);
  }
  holdings.wanted = holdings.rest.unitTags.size();
  return holdings;
}

// The answer in the request's order: each tag's units held already, or those taken now.
void answerInOrder(const AllocationRequest& request, const Holdings& holdings, std::vector<MacAddress> taken,
                   Allocation& allocation) {
  if (!request.once) {
    allocation.bases = std::move(taken);
    allocation.tags = request.unitTags;
    return;
  }
  if (request.unitTags.empty()) {
    allocation.bases = holdings.held[0].empty() ? std::move(taken) : holdings.held[0];
    return;
  }
  std::size_t next = 0;
  for (std::size_t i = 0; i < request.unitTags.size(); ++i) {
    if (holdings.held[i].empty()) {
      allocation.bases.push_back(taken[next++]);
      allocation.tags.push_back(request.unitTags[i]);
      continue;
    }
    for (const MacAddress base : holdings.held[i]) {
      allocation.bases.push_back(base);
      allocation.tags.push_back(request.unitTags[i]);
    }
  }
}

}  // namespace

Allocation Ledger::allocate(const AllocationRequest& request, const Actor& actor) {
  Allocation allocation;
  store_->write([&](SqlSession& session) {
    allocation = {};
    allocation.step = setup_.step;
    BlockState state(session, setup_, importCountsKept_);
    const Holdings holdings = holdingsOf(session, state, request);
    const AllocationRequest& rest = holdings.rest;
    const std::uint64_t wanted = holdings.wanted;
    TakenUnits taken;
    std::optional<OutOfQuarantine> reissuable;
    // A request answered whole from what its tags hold changes nothing, and records nothing.
    if (wanted > 0) {
      checkTagsAreNew(session, rest);
      allocation.batch = addBatch(session, "allocate", rest.batchTag, actor);
    }
    reissuable = reissuableAt(session, setup_.reuseAfterDays, session.recordTime(actor.time));
    if (wanted > 0) {
      std::uint64_t free = 0;
      for (const BlockUnits& units : state.blocks()) {
        free += state.freeUnits(session, units, reissuable ? &*reissuable : nullptr);
      }
      // Before anything is taken (or memory set aside for it), so that a count past what the ledger
      // holds is told as such.
      if (wanted > free) throw notEnoughFree(free, wanted);
      taken.keepPlaces = !rest.unitTags.empty();
      taken.bases.reserve(wanted);
      takeFreshUnits(session, state, allocation.batch, wanted, taken);
      if (reissuable && taken.bases.size() < wanted) {
        takeReissuedUnits(session, state, *reissuable, allocation.batch, wanted, taken);
        reissuable = reissuableAt(session, setup_.reuseAfterDays, session.recordTime(actor.time));
      }
    }
    for (const BlockUnits& units : state.blocks()) {
      allocation.freeUnits += state.freeUnits(session, units, reissuable ? &*reissuable : nullptr);
    }
    if (wanted == 0) {
      answerInOrder(request, holdings, {}, allocation);
      if (request.beforeCommit) request.beforeCommit(allocation);
      return;
    }
    if (taken.bases.size() < wanted) throw notEnoughFree(taken.bases.size(), wanted);
    for (std::size_t i = 0; i < rest.unitTags.size(); ++i) {
      const Parameters parameters = {rest.unitTags[i], allocation.batch, taken.places[i].first,
                                     integer(taken.places[i].second)};
      session.run("INSERT INTO ledger_unit_tags (tag, batch_id, block_id, position) VALUES ($1, $2, $3, $4)",
                  parameters);
    }
    allocation.newUnits = taken.bases.size();
    answerInOrder(request, holdings, std::move(taken.bases), allocation);
    appendLog(session, actor);
    if (request.beforeCommit) request.beforeCommit(allocation);
  });
  return allocation;
}

void Ledger::releaseAddresses(const std::vector<MacAddress>& addresses, const Actor& actor) {
  if (addresses.empty()) throw LedgerError("no address was given; nothing was released");
  store_->write([&](SqlSession& session) {
    const BlockState state(session, setup_, importCountsKept_);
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
  if (tag.empty()) throw LedgerError("an empty tag names no unit; nothing was released");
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
    const BlockState state(session, setup_, importCountsKept_);
    releaseRuns(session, state, batch, units);
    releaseRuns(session, state, batch, runs);
    if (found == 0)
      throw LedgerError("no unit carries the tag " + quotedText(tag) + "; nothing was released");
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
    releaseRuns(session, BlockState(session, setup_, importCountsKept_),
                addBatch(session, "release", std::nullopt, actor), runs);
    appendLog(session, actor);
  });
}

void Ledger::importAddresses(const std::vector<MacAddress>& addresses, const Actor& actor) {
  if (addresses.empty()) throw LedgerError("no address was given; nothing was imported");
  for (const MacAddress address : addresses) {
    if (const std::optional<std::string> fault = importFault(setup_, address)) {
      throw LedgerError(*fault + "; nothing was imported");
    }
  }
  store_->write([&](SqlSession& session) {
    BlockState state(session, setup_, importCountsKept_);
    const std::int64_t batch = addBatch(session, "import", std::nullopt, actor);
    const std::set<MacAddress> given(addresses.begin(), addresses.end());
    const std::vector<MacAddress> sorted(given.begin(), given.end());
    const std::vector<MacAddress> known = importedAmong(session, sorted);
    std::vector<NewImport> fresh;
    std::vector<ImportCounts> added(state.blocks().size());
    std::set<std::pair<std::int64_t, std::uint64_t>> unitsHolding;  // units given an import here
    for (const MacAddress address : sorted) {
      if (std::binary_search(known.begin(), known.end(), address)) continue;
      const auto units = std::find_if(state.blocks().begin(), state.blocks().end(),
                                      [&](const BlockUnits& u) { return u.block().contains(address); });
      const bool unitWasTaken = state.locate(address).has_value();
      fresh.push_back({address, units->id(), unitWasTaken});
      ImportCounts& counts = added[static_cast<std::size_t>(units->id() - 1)];
      ++counts.addresses;
      const std::optional<std::uint64_t> unit = units->unitIndexOf(address);
      // A unit not handed out yet that holds an import is passed over once, however many it holds.
      if (unitWasTaken || !unit || !unitsHolding.emplace(units->id(), *unit).second) continue;
      if (units->step() == 1 || !ledger::unitHoldsImport(session, units->baseOf(*unit), units->step())) {
        ++counts.unitsAhead;
      }
    }
    recordImports(session, fresh, batch, importCountsKept_);
    if (importCountsKept_) {
      for (const BlockUnits& units : state.blocks()) {
        const ImportCounts& counts = added[static_cast<std::size_t>(units.id() - 1)];
        if (counts.addresses > 0) state.addImports(session, units, counts);
      }
    }
    appendLog(session, actor);
  });
}

}  // namespace macbatch::ledger
