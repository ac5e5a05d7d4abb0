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

// A unit handed out from the cursor: its block, and its position in the block's order.
struct Located {
  const BlockUnits* units;
  std::uint64_t position;
};

class BlockState {
 public:
  // Reads every block's cursor.
  BlockState(SqlSession& session, const LedgerSetup& setup);

  const std::vector<BlockUnits>& blocks() const { return blocks_; }
  // The block of an id as the ledger's tables name it.
  const BlockUnits& block(std::int64_t id) const;
  const BlockCursor& cursor(const BlockUnits& units) const { return cursors_[index(units.id())]; }
  // Moves the block's cursor and records it.
  void advance(SqlSession& session, const BlockUnits& units, const BlockCursor& cursor);

  // The unit that holds the address, if it has been handed out from the cursor.
  std::optional<Located> locate(MacAddress address) const;

  // Units not yet handed out whose addresses are all free, and, when the ledger reissues
  // (`reissuable`), released units out of the quarantine that hold no imported address.
  std::uint64_t freeUnits(const BlockUnits& units, const std::vector<ImportedAddress>& imports,
                          const OutOfQuarantine* reissuable) const;

 private:
  std::size_t index(std::int64_t id) const;

  std::vector<BlockUnits> blocks_;    // block i has id i + 1
  std::vector<BlockCursor> cursors_;  // beside blocks_
};

}  // namespace macbatch::ledger
