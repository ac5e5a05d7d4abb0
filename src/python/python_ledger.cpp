#include "python/python_ledger.h"

#include <pybind11/stl.h>

#include <chrono>
#include <cstdint>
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
#include "python/python_arguments.h"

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

// A Python text may hold NUL, which no argument of the command line can: a location would end
// there (another file opened), and a tag would be cut or refused differently by each store.
const std::string& withoutNul(const std::string& text, std::string_view argument) {
  if (text.find('\0') != std::string::npos)
    throw py::value_error(std::string(argument) + ": " + quotedInput(text) + " holds a NUL character");
  return text;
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
// use it in between. The store's work runs without the GIL: waiting for a locked file or a distant
// server must not freeze the program's other threads.
class PythonLedger {
 public:
  explicit PythonLedger(const std::string& location) : location_(withoutNul(location, "location")) {
    const py::gil_scoped_release otherThreadsRun;
    open();
  }

  std::vector<std::string> allocate(const py::object& count, const std::optional<std::string>& tag,
                                    bool again, const std::optional<std::vector<std::string>>& tags) {
    AllocationRequest request;
    request.units = wholeNumber(count, "count", "a count");
    if (tags) {
      for (const std::string& unitTag : *tags) request.unitTags.push_back(withoutNul(unitTag, "tags"));
    }
    if (tag) request.batchTag = withoutNul(*tag, "tag");
    request.again = again;
    const Actor actor = actorNow();
    Allocation allocation;
    {
      const py::gil_scoped_release otherThreadsRun;
      Opened opened = open();
      allocation = opened.ledger.allocate(request, actor);
    }
    std::vector<std::string> bases;
    bases.reserve(allocation.bases.size());
    for (const MacAddress base : allocation.bases) bases.push_back(formatMacAddress(base, MacFormat::colon));
    return bases;
  }

  void release(const std::optional<std::vector<std::string>>& addresses,
               const std::optional<std::string>& tag, const py::object& batchValue) {
    const bool byBatch = !batchValue.is_none();
    if ((addresses ? 1 : 0) + (tag ? 1 : 0) + (byBatch ? 1 : 0) != 1)
      throw py::value_error("release: give addresses, a tag or a batch, one of them");
    // A bool is refused as for a count: batch=True would release batch 1.
    const std::uint64_t batch = byBatch ? wholeNumber(batchValue, "batch", "a batch number") : 0;
    if (batch > static_cast<std::uint64_t>(INT64_MAX))
      refuse("batch", std::to_string(batch) + " is not a batch number");
    std::vector<MacAddress> parsed;
    if (addresses) {
      for (const std::string& text : *addresses) parsed.push_back(addressOf(text));
    }
    if (tag) withoutNul(*tag, "tag");
    const Actor actor = actorNow();
    const py::gil_scoped_release otherThreadsRun;
    Opened opened = open();
    if (byBatch) {
      opened.ledger.releaseBatch(static_cast<std::int64_t>(batch), actor);
    } else if (tag) {
      opened.ledger.releaseTag(*tag, actor);
    } else {
      opened.ledger.releaseAddresses(parsed, actor);
    }
  }

  py::list find(const std::string& item) {
    withoutNul(item, "item");
    std::vector<UnitRecord> found;
    {
      const py::gil_scoped_release otherThreadsRun;
      Opened opened = open();
      found = findUnits(opened.ledger, item);
    }
    py::list units;
    for (const UnitRecord& unit : found) units.append(unitOf(unit));
    return units;
  }

  py::list status() {
    std::vector<BlockStatus> statuses;
    {
      const py::gil_scoped_release otherThreadsRun;
      Opened opened = open();
      statuses = opened.ledger.status(utcTimestamp());
    }
    py::list blocks;
    for (const BlockStatus& b : statuses) {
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
      .def(py::init<const std::string&>(), py::arg("location"))
      .def("allocate", &PythonLedger::allocate, py::arg("count") = 1, py::kw_only(),
           py::arg("tag") = py::none(), py::arg("again") = false, py::arg("tags") = py::none())
      .def("release", &PythonLedger::release, py::arg("addresses") = py::none(), py::kw_only(),
           py::arg("tag") = py::none(), py::arg("batch") = py::none())
      .def("find", &PythonLedger::find, py::arg("item"))
      .def("status", &PythonLedger::status)
      .def("__repr__", [](const PythonLedger& ledger) {
        return "macbatch.Ledger(" + quotedText(ledger.location()) + ")";
      });
}

}  // namespace macbatch::python
