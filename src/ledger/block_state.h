#pragma once
// The blocks of a ledger as one transaction finds them: each block's units in their order, and the
// cursor up to which that order has been handed out.

#include <cstdint>
#include <optional>
#include <vector>

#include "ledger/block_units.h"
#include "ledger/holdings.h"
#include "ledger/imports.h"
#include "ledger/ledger.h"
#include "ledger/store.h"

namespace macbatch::ledger {

struct BlockCursor {
  std::uint64_t cursor = 0;
  std::uint64_t skipped = 0;  // positions passed over because an imported address lies in their unit
};

// What a block's imports amount to; kept beside its cursor, so that no request reads them all.
struct ImportCounts {
  std::uint64_t unitsAhead = 0;  // units holding one that had not been handed out when it came
  std::uint64_t addresses = 0;
};

// A unit handed out from the cursor: its block, and its position in the block's order.
struct Located {
  const BlockUnits* units;
  std::uint64_t position;
};

class BlockState {
 public:
  // Reads every block's cursor and the counts of its imports; `countsKept`: the ledger keeps them
  // (one made before it did has them counted here, from every import).
  BlockState(SqlSession& session, const LedgerSetup& setup, bool countsKept);

  const std::vector<BlockUnits>& blocks() const { return blocks_; }
  // The block of an id as the ledger's tables name it.
  const BlockUnits& block(std::int64_t id) const;
  // The same, for a run of positions the tables say it handed out: the cursor must have passed them.
  const BlockUnits& handedOut(const SqlValue& id, const SqlValue& position, const SqlValue& count) const;
  const BlockCursor& cursor(const BlockUnits& units) const { return cursors_[index(units.id())]; }
  const ImportCounts& imports(const BlockUnits& units) const { return counts_[index(units.id())]; }
  // Moves the block's cursor and records it.
  void advance(SqlSession& session, const BlockUnits& units, const BlockCursor& cursor);
  // Adds to the block's counts of imports and records them.
  void addImports(SqlSession& session, const BlockUnits& units, const ImportCounts& added);

  // Whether an imported address lies in the unit at `base`. `lookups`: about how many more units
  // the caller will ask about in this block, so that many are answered from one read.
  bool unitHoldsImport(SqlSession& session, const BlockUnits& units, MacAddress base,
                       std::uint64_t lookups = 1);

  // The unit that holds the address, if it has been handed out from the cursor.
  std::optional<Located> locate(MacAddress address) const;

  // Units not yet handed out whose addresses are all free, and, when the ledger reissues
  // (`reissuable`), released units out of the quarantine that hold no imported address.
  std::uint64_t freeUnits(SqlSession& session, const BlockUnits& units, const OutOfQuarantine* reissuable);

 private:
  std::size_t index(std::int64_t id) const;

  std::vector<BlockUnits> blocks_;                                   // block i has id i + 1
  std::vector<BlockCursor> cursors_;                                 // beside blocks_
  std::vector<ImportCounts> counts_;                                 // beside blocks_
  std::vector<std::optional<std::vector<ImportedAddress>>> loaded_;  // a block's imports, once read
};

}  // namespace macbatch::ledger
