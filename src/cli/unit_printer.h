#pragma once
// The units an allocation answers, as text: the whole batch for one output, or one unit alone for
// a file of its own. A unit is printed as its first address (every address with --all), as
// tag,address lines for tagged units, or once through a template whose {mac}, {mac1} … are its
// addresses and {tag} its tag.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "batch/batch_layout.h"
#include "batch/byte_sink.h"
#include "core/registry.h"

namespace macbatch {

struct PrintedUnit {
  MacAddress base = 0;
  std::string_view tag;  // the unit's, or the batch's; empty when the request gave none
};

struct UnitPrinting {
  BatchLayout layout;                  // with its template, when one was given
  const Registry* registry = nullptr;  // where addresses are named (--show-vendor, --json, {vendor})
  std::uint64_t step = 1;
  bool allAddresses = false;  // --all
  bool tagLines = false;      // --tags: tag,address lines
  bool terminal = false;      // stored text printed on it is escaped
};

// The whole batch, in order.
WriteStatus printUnits(const UnitPrinting& printing, std::span<const PrintedUnit> units, ByteSink& sink);
// Unit `index` alone, as its own file holds it: its {n} is its place in the batch.
std::string unitText(const UnitPrinting& printing, std::span<const PrintedUnit> units, std::size_t index);
// What a template fills in for unit `index`; `further` receives {mac1} … and must outlive the values.
TemplateValues unitValues(const UnitPrinting& printing, std::span<const PrintedUnit> units, std::size_t index,
                          std::vector<MacAddress>& further);

// A field that a spreadsheet could take for a formula (one that starts with =, +, -, @, a tab or a
// CR) is quoted and led by an apostrophe, as spreadsheet-safe CSV writers do, so that opening the file
// runs nothing.
void appendCsvField(std::string& out, std::string_view text);

}  // namespace macbatch
