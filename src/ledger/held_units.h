#pragma once
// The units a tag holds now: those carrying it (as their own tag or their batch's) whose holding
// has not been released, in the order they were taken, so that a station asking again for a tag
// is answered with the very lines it was first given.

#include <string>
#include <vector>

#include "ledger/block_state.h"
#include "ledger/store.h"

namespace macbatch::ledger {

struct TagHolding {
  std::vector<MacAddress> held;  // bases, in the order taken
  bool recorded = false;         // the tag is in the ledger, held or not
};

TagHolding holdingOfTag(SqlSession& session, const BlockState& state, const std::string& tag);

}  // namespace macbatch::ledger
