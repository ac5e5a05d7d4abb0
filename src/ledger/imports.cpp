#include "ledger/imports.h"

#include <algorithm>

#include "ledger/sql_values.h"

namespace macbatch::ledger {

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

}  // namespace macbatch::ledger
