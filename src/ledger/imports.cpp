#include "ledger/imports.h"

#include <algorithm>
#include <string>

#include "ledger/sql_values.h"

namespace macbatch::ledger {
namespace {

// Rows a statement: a round trip to a server per address made an import of 10^6 lines take minutes.
constexpr std::size_t rowsPerStatement = 1000;

// "$first, $first + 1, ..." for `count` parameters in groups of `width`: "($1, $2), ($3, $4)".
std::string parameterList(std::size_t count, std::size_t width) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    if (i % width == 0) {
      text += i == 0 ? "(" : "), (";
    } else {
      text += ", ";
    }
    text += '$';
    text += std::to_string(i + 1);
  }
  text += ')';
  return text;
}

}  // namespace

std::vector<ImportedAddress> loadImports(SqlSession& session, MacAddress first, MacAddress last,
                                         bool takenOnly) {
  const Parameters range = {integer(first), integer(last)};
  std::vector<ImportedAddress> imports;
  for (const SqlRow& row :
       session.run(takenOnly ? "SELECT address, unit_was_taken FROM ledger_imports WHERE address >= $1 AND "
                               "address <= $2 AND unit_was_taken = 1 ORDER BY address"
                             : "SELECT address, unit_was_taken FROM ledger_imports WHERE address >= $1 AND "
                               "address <= $2 ORDER BY address",
                   range)) {
    imports.push_back({unsignedOf(row[0], "an imported address"), integerOf(row[1]) != 0});
  }
  return imports;
}

bool unitHoldsImport(const std::vector<ImportedAddress>& imports, MacAddress base, std::uint64_t step) {
  const auto found = std::lower_bound(imports.begin(), imports.end(), base,
                                      [](const ImportedAddress& i, MacAddress a) { return i.address < a; });
  return found != imports.end() && found->address < base + step;
}

bool unitHoldsImport(SqlSession& session, MacAddress base, std::uint64_t step) {
  const Parameters unit = {integer(base), integer(base + step)};
  return !session.run("SELECT 1 FROM ledger_imports WHERE address >= $1 AND address < $2 LIMIT 1", unit)
              .empty();
}

std::vector<MacAddress> importedAmong(SqlSession& session, std::span<const MacAddress> addresses) {
  std::vector<MacAddress> found;
  for (std::size_t start = 0; start < addresses.size(); start += rowsPerStatement) {
    const std::span<const MacAddress> part =
        addresses.subspan(start, std::min(rowsPerStatement, addresses.size() - start));
    Parameters parameters;
    for (const MacAddress address : part) parameters.push_back(integer(address));
    std::string sql = "SELECT address FROM ledger_imports WHERE address IN ";
    sql += parameterList(part.size(), part.size());
    for (const SqlRow& row : session.run(sql, parameters))
      found.push_back(unsignedOf(row[0], "an imported address"));
  }
  std::sort(found.begin(), found.end());
  return found;
}

void recordImports(SqlSession& session, std::span<const NewImport> imports, std::int64_t batch,
                   bool withBlock) {
  const std::size_t width = withBlock ? 4 : 3;
  for (std::size_t start = 0; start < imports.size(); start += rowsPerStatement) {
    const std::span<const NewImport> part =
        imports.subspan(start, std::min(rowsPerStatement, imports.size() - start));
    Parameters parameters;
    for (const NewImport& imported : part) {
      parameters.push_back(integer(imported.address));
      parameters.push_back(batch);
      parameters.push_back(std::int64_t{imported.unitWasTaken});
      if (withBlock) parameters.push_back(imported.block);
    }
    std::string sql = withBlock
                          ? "INSERT INTO ledger_imports (address, batch_id, unit_was_taken, block_id) VALUES "
                          : "INSERT INTO ledger_imports (address, batch_id, unit_was_taken) VALUES ";
    sql += parameterList(parameters.size(), width);
    session.run(sql, parameters);
  }
}

}  // namespace macbatch::ledger
