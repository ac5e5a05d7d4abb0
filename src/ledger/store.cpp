#include "ledger/store.h"

#include <algorithm>

namespace macbatch::ledger {

std::string SqlSession::recordTime(const std::string& stationTime) {
  // Every time recorded is at least the one before, so the newest row holds the latest: found by
  // its key, without reading the journal through.
  std::string latest = stationTime;
  for (const char* sql : {"SELECT time FROM ledger_batches ORDER BY id DESC LIMIT 1",
                          "SELECT time FROM ledger_log ORDER BY id DESC LIMIT 1"}) {
    for (const SqlRow& row : run(sql)) {
      if (!row.empty()) latest = std::max(latest, textOf(row[0]));
    }
  }
  return latest;
}

}  // namespace macbatch::ledger
