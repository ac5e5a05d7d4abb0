#include "cli/unit_printer.h"

#include <optional>
#include <vector>

#include "batch/address_description.h"
#include "core/csv_field.h"
#include "core/quoted_text.h"

namespace macbatch {
namespace {

std::string shown(const UnitPrinting& printing, std::string_view text) {
  return printing.terminal ? escapedText(text) : std::string(text);
}

// What a batch printed with --show-vendor or --json names as the address's owner; nothing where the
// printer says what kind of address it is, as --lookup does.
std::optional<std::string_view> organisationOf(const UnitPrinting& printing, MacAddress address) {
  if (!printing.registry) return std::nullopt;
  const std::optional<Assignment> assignment = ownerAssignment(address, *printing.registry);
  return assignment ? std::optional(assignment->organisation) : std::nullopt;
}

// The registry block that matched, for the kind --json and --kind show.
RegistryMatch matchOf(const UnitPrinting& printing, MacAddress address) {
  return printing.registry ? registryMatch(address, *printing.registry) : RegistryMatch{};
}

std::uint64_t linesPerUnit(const UnitPrinting& printing) { return printing.allAddresses ? printing.step : 1; }

void appendTagLines(const UnitPrinting& printing, const PrintedUnit& unit, std::string& out) {
  for (std::uint64_t k = 0; k < linesPerUnit(printing); ++k) {
    const MacAddress address = unit.base + k;
    appendCsvField(out, shown(printing, unit.tag));
    out += ',';
    appendMacAddress(out, address, printing.layout.format, printing.layout.lowerCase);
    if (printing.registry) {
      out += ',';
      appendCsvField(out, describeAddress(address, *printing.registry));
    }
    out += printing.layout.lineEnd;
  }
}

void appendLine(std::string& out, std::string_view line, std::string_view lineEnd) {
  if (line.empty()) return;
  out += line;
  out += lineEnd;
}

}  // namespace

TemplateValues unitValues(const UnitPrinting& printing, std::span<const PrintedUnit> units, std::size_t index,
                          std::vector<MacAddress>& further) {
  const PrintedUnit& unit = units[index];
  further.clear();
  for (std::uint64_t k = 1; k < printing.step; ++k) further.push_back(unit.base + k);
  TemplateValues values;
  values.address = unit.base;
  values.unitAddresses = further;
  values.n = index + 1;
  values.count = units.size();
  values.tag = unit.tag;
  const TemplateLayout* templated = printing.layout.templated ? &*printing.layout.templated : nullptr;
  if (templated && templated->addressTemplate->usesOrganisation()) {
    const std::optional<std::string_view> organisation = organisationOf(printing, unit.base);
    values.organisation = organisation ? *organisation
                                       : addressKindLabel(unit.base).value_or(unknownOrganisation);
  }
  return values;
}

WriteStatus printUnits(const UnitPrinting& printing, std::span<const PrintedUnit> units, ByteSink& sink) {
  if (printing.layout.templated) {
    BatchLayout layout = printing.layout;
    layout.templated->count = units.size();
    BatchPrinter printer(std::move(layout), sink);
    std::vector<MacAddress> further;
    for (std::size_t i = 0; i < units.size() && !printer.stopped(); ++i) {
      const TemplateValues values = unitValues(printing, units, i, further);
      const std::string tag = shown(printing, values.tag);
      printer.add(units[i].base, organisationOf(printing, units[i].base), matchOf(printing, units[i].base),
                  {values.unitAddresses, tag});
    }
    return printer.finish();
  }
  if (printing.tagLines) {
    BufferedWriter out(sink);
    for (const PrintedUnit& unit : units) {
      appendTagLines(printing, unit, out.buffer());
      out.flushWhenFull();
      if (out.stopped()) break;
    }
    return out.flush();
  }
  BatchPrinter printer(printing.layout, sink);
  for (const PrintedUnit& unit : units) {
    for (std::uint64_t k = 0; k < linesPerUnit(printing) && !printer.stopped(); ++k) {
      printer.add(unit.base + k, organisationOf(printing, unit.base + k), matchOf(printing, unit.base + k));
    }
  }
  return printer.finish();
}

std::string unitText(const UnitPrinting& printing, std::span<const PrintedUnit> units, std::size_t index) {
  if (const std::optional<TemplateLayout>& templated = printing.layout.templated) {
    // As the whole batch would print it, but with the unit's own place in the batch.
    std::string out;
    std::vector<MacAddress> further;
    appendLine(out, templated->prefix, printing.layout.lineEnd);
    templated->addressTemplate->render(unitValues(printing, units, index, further), out);
    out += printing.layout.lineEnd;
    appendLine(out, templated->suffix, printing.layout.lineEnd);
    return out;
  }
  StringSink sink;
  (void)printUnits(printing, units.subspan(index, 1), sink);
  return sink.release();
}

}  // namespace macbatch
