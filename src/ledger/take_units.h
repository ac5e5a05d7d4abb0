#pragma once
// The two ways an allocation takes units: fresh ones from each block's cursor, in the block's order,
// and released ones again once out of the quarantine. Either records its runs under the batch.

#include <cstdint>
#include <utility>
#include <vector>

#include "ledger/block_state.h"
#include "ledger/holdings.h"
#include "ledger/imports.h"

namespace macbatch::ledger {

struct TakenUnits {
  std::vector<MacAddress> bases;  // in the order taken
  // Block and position of each base, when `keepPlaces` (the request tags its units).
  std::vector<std::pair<std::int64_t, std::uint64_t>> places;
  bool keepPlaces = false;
};

// Takes units from the cursors, block after block, until `taken` holds `wanted`, passing over units
// that hold an imported address.
void takeFreshUnits(SqlSession& session, BlockState& state, const std::vector<ImportedAddress>& imports,
                    std::int64_t batch, std::uint64_t wanted, TakenUnits& taken);

// Takes released units out of the quarantine, oldest release first, until `taken` holds `wanted`.
void takeReissuedUnits(SqlSession& session, const BlockState& state, const OutOfQuarantine& reissuable,
                       const std::vector<ImportedAddress>& imports, std::int64_t batch, std::uint64_t wanted,
                       TakenUnits& taken);

}  // namespace macbatch::ledger
