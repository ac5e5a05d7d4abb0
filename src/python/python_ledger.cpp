#include "python/python_ledger.h"

#include <pybind11/stl.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/iso_date.h"
#include "core/quoted_text.h"
#include "files/station.h"
#include "ledger/ledger.h"
#include "ledger/location.h"
#include "ledger/open_store.h"
#include "ledger/unit_search.h"

namespace py = pybind11;

namespace macbatch::python {
namespace {

using namespace ledger;

// The audit log's command line: the Python program's arguments, any password masked.
Actor actorNow() {
  std::string commandLine = "python3";
  for (const py::handle argument : py::module_::import("sys").attr("argv")) {
    commandLine += ' ';
    commandLine += maskedLocation(py::str(argument).cast<std::string>());
  }
  return {utcTimestamp(), userName(), hostName(), MACBATCH_VERSION, commandLine};
}

MacAddress addressOf(const std::string& text) {
  const std::optional<MacAddress> address = parseMacAddress(text);
  if (!address) throw py::value_error(quotedInput(text) + " is not a MAC address");
  return *address;
}

py::dict unitOf(const UnitRecord& unit) {
  py::dict record;
  record["address"] = formatMacAddress(unit.base, MacFormat::colon);
  record["step"] = unit.step;
  record["tag"] = unit.tag;
  record["batch"] = unit.batch;
  record["state"] = stateName(unit.state);
  record["time"] = unit.time;
  record["user"] = unit.user;
  record["host"] = unit.host;
  return record;
}

// Each call opens the ledger and lets it go, as each command-line run does: another process may
// use it in between.
class PythonLedger {
 public:
  explicit PythonLedger(std::string location) : location_(std::move(location)) { open(); }

  std::vector<std::string> allocate(std::uint64_t count, const std::optional<std::string>& tag, bool again,
                                    const std::optional<std::vector<std::string>>& tags) {
    AllocationRequest request;
    request.units = count;
    if (tags) request.unitTags = *tags;
    request.batchTag = tag;
    request.again = again;
    Opened opened = open();
    const Allocation allocation = opened.ledger.allocate(request, actorNow());
    std::vector<std::string> bases;
    bases.reserve(allocation.bases.size());
    for (const MacAddress base : allocation.bases) bases.push_back(formatMacAddress(base, MacFormat::colon));
    return bases;
  }

  void release(const std::optional<std::vector<std::string>>& addresses, const std::optional<std::string>& tag,
               const std::optional<std::int64_t>& batch) {
    if ((addresses ? 1 : 0) + (tag ? 1 : 0) + (batch ? 1 : 0) != 1)
      throw py::value_error("release: give addresses, a tag or a batch, one of them");
    std::vector<MacAddress> parsed;
    if (addresses) {
      for (const std::string& text : *addresses) parsed.push_back(addressOf(text));
    }
    Opened opened = open();
    if (batch) {
      opened.ledger.releaseBatch(*batch, actorNow());
    } else if (tag) {
      opened.ledger.releaseTag(*tag, actorNow());
    } else {
      opened.ledger.releaseAddresses(parsed, actorNow());
    }
  }

  py::list find(const std::string& item) {
    Opened opened = open();
    py::list units;
    for (const UnitRecord& unit : findUnits(opened.ledger, item)) units.append(unitOf(unit));
    return units;
  }

  py::list status() {
    Opened opened = open();
    py::list blocks;
    for (const BlockStatus& b : opened.ledger.status(utcTimestamp())) {
      py::dict block;
      block["block"] = formatMacBlock(b.block);
      block["size"] = b.size;
      block["allocated"] = b.allocated;
      block["imported"] = b.imported;
      block["released"] = b.released;
      block["free"] = b.free;
      block["runs_out"] = b.runsOutOn ? py::cast(*b.runsOutOn) : py::none();
      blocks.append(block);
    }
    return blocks;
  }

  std::string location() const { return maskedLocation(location_); }

 private:
  struct Opened {
    std::unique_ptr<Store> store;
    Ledger ledger;
  };
  Opened open() {
    std::unique_ptr<Store> store = openStore(location_, OpenIntent::useExisting);
    Ledger ledger = Ledger::open(*store);
    return Opened{std::move(store), std::move(ledger)};
  }

  std::string location_;
};

}  // namespace

void defineLedger(py::module_& module) {
  py::register_exception<LedgerError>(module, "LedgerError", PyExc_RuntimeError);
  py::class_<PythonLedger>(module, "Ledger")
      .def(py::init<std::string>(), py::arg("location"))
      .def("allocate", &PythonLedger::allocate, py::arg("count") = 1, py::kw_only(), py::arg("tag") = py::none(),
           py::arg("again") = false, py::arg("tags") = py::none())
      .def("release", &PythonLedger::release, py::arg("addresses") = py::none(), py::kw_only(),
           py::arg("tag") = py::none(), py::arg("batch") = py::none())
      .def("find", &PythonLedger::find, py::arg("item"))
      .def("status", &PythonLedger::status)
      .def("__repr__", [](const PythonLedger& ledger) { return "macbatch.Ledger(" + quotedText(ledger.location()) + ")"; });
}

}  // namespace macbatch::python
