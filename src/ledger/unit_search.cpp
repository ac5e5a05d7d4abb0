#include "ledger/unit_search.h"

#include <algorithm>
#include <optional>
#include <string>

namespace macbatch::ledger {

std::vector<UnitRecord> findUnits(Ledger& ledger, std::string_view item) {
  std::vector<UnitRecord> found;
  if (const std::optional<MacAddress> address = parseMacAddress(item)) found = ledger.findAddress(*address);
  for (UnitRecord& unit : ledger.findTag(std::string(item))) {
    const auto same = [&unit](const UnitRecord& other) {
      return other.base == unit.base && other.batch == unit.batch && other.tag == unit.tag;
    };
    if (std::none_of(found.begin(), found.end(), same)) found.push_back(std::move(unit));
  }
  return found;
}

}  // namespace macbatch::ledger
