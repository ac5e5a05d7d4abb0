// The Python module macbatch (pybind11): the batch, lookup and ledger layers as
// Python calls them. Arguments become the same requests the command line makes,
// so that the same seed and options give what macbatch-cli prints, and problems
// become ValueError (or LedgerError) with the command line's words, each named by
// the Python argument instead of the option.

#include <Python.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "batch/address_description.h"
#include "batch/address_list.h"
#include "batch/batch_request.h"
#include "batch/block_list.h"
#include "batch/lookup_command.h"
#include "batch/request_text.h"
#include "batch/seeded_random.h"
#include "batch/shard.h"
#include "core/mac_format_names.h"
#include "core/quoted_text.h"
#include "python/python_arguments.h"
#include "python/python_ledger.h"
#include "update/registry_copies.h"

namespace py = pybind11;

namespace macbatch {
namespace {

using python::refuse;
using python::wholeNumber;

// The copy of the registry macbatch-cli uses without --registry, read once; what it passes over is
// a Python warning, as the command line's is a line on standard error.
const Registry& registryInUse() {
  static std::optional<ChosenCopy> copy;
  if (!copy) {
    copy = chooseCopy(platformCopyPlaces(), [](const std::string& line) {
      if (PyErr_WarnEx(PyExc_RuntimeWarning, line.c_str(), 1) != 0) throw py::error_already_set();
    });
  }
  return copy->registry;
}

// The operating system's generator, as Python's os.urandom reads it, a few thousand bytes at a time.
class SystemBytes final : public RandomSource {
 public:
  std::uint64_t next() override {
    if (at_ == words_.size()) {
      const py::bytes bytes =
          py::module_::import("os").attr("urandom")(words_.size() * sizeof(std::uint64_t));
      const std::string text = bytes;
      std::memcpy(words_.data(), text.data(), text.size());
      at_ = 0;
    }
    return words_[at_++];
  }

 private:
  std::array<std::uint64_t, 512> words_{};
  std::size_t at_ = 512;
};

// A text, or the lines of an iterable of texts.
std::string linesOf(const py::handle& value, std::string_view argument) {
  if (py::isinstance<py::str>(value)) return python::text(value, argument);
  py::iterator items;
  try {
    items = py::iter(value);
  } catch (const py::error_already_set& error) {
    if (!error.matches(PyExc_TypeError)) throw;
    refuse(argument, "a text or an iterable of texts");
  }
  // What the iterable itself raises (Ctrl-C while a long generator runs, a file that cannot be
  // read) goes on as it is.
  std::string text;
  for (const py::handle item : items) {
    if (!py::isinstance<py::str>(item)) refuse(argument, "every item is a text (str)");
    text += python::text(item, argument);
    text += '\n';
  }
  return text;
}

// Everything a batch is drawn from and with, alive as long as its draws.
class BatchRun {
 public:
  BatchRun(const py::object& count, const py::object& seed, const py::object& pool, const py::object& vendor,
           const py::object& exclude, bool distinct, const std::string& format, bool lower,
           const py::object& shardValue)
      : lower_(lower) {
    count_ = wholeNumber(count, "count", "a count");
    const std::optional<MacFormat> chosen = macFormatNamed(format);
    if (!chosen)
      refuse("format", quotedText(format) + " is not a format (" + std::string(macFormatChoices()) + ")");
    format_ = *chosen;
    width_ = static_cast<Py_ssize_t>(formatMacAddress(0, format_).size());
    if (seed.is_none()) {
      random_ = std::make_unique<SystemBytes>();
    } else {
      random_ =
          std::make_unique<SeededRandom>(wholeNumber(seed, "seed", "a seed (a whole number below 2^64)"));
    }
    Shard shard;
    if (!shardValue.is_none()) {
      std::string text;
      if (py::isinstance<py::tuple>(shardValue) && py::len(shardValue) == 2) {
        const py::tuple pair = shardValue.cast<py::tuple>();
        text = std::to_string(wholeNumber(pair[0], "shard", "a shard number")) + "/" +
               std::to_string(wholeNumber(pair[1], "shard", "a number of shards"));
      } else if (py::isinstance<py::str>(shardValue)) {
        text = python::text(shardValue, "shard");
      } else {
        refuse("shard", "a shard is 'K/N' or (K, N)");
      }
      const std::optional<Shard> parsed = parseShard(text);
      if (!parsed) refuse("shard", notAShardMessage(text));
      if (const auto problem = shardProblem(!seed.is_none(), distinct)) refuse("shard", *problem);
      shard = *parsed;
    }

    PoolRequest request;
    if (!vendor.is_none()) request.vendor = python::text(vendor, "vendor");
    if (py::isinstance<py::str>(pool) && python::text(pool, "pool") == "local") {
      if (request.vendor) refuse("pool", "'local' does not go with a vendor");
      request.local = true;
    } else if (!pool.is_none() && !(py::isinstance<py::str>(pool) && python::text(pool, "pool") == "table")) {
      auto blocks = parseBlockWords(linesOf(pool, "pool"));
      if (std::string* problem = std::get_if<std::string>(&blocks)) refuse("pool", *problem);
      request.blocks = std::move(std::get<std::vector<MacBlock>>(blocks));
    }
    auto source = chooseSource(request, [&]() -> const Registry& { return registryInUse(); });
    if (RequestProblem* problem = std::get_if<RequestProblem>(&source)) refuse("vendor", problem->message);
    source_ = std::make_unique<AddressSource>(std::move(std::get<AddressSource>(source)));

    std::vector<MacAddress> excluded;
    if (!exclude.is_none()) {
      auto parsed = parseAddressList(linesOf(exclude, "exclude"));
      if (const AddressListError* error = std::get_if<AddressListError>(&parsed))
        refuse("exclude", "line " + std::to_string(error->line) + ": " + error->message);
      excluded = std::move(std::get<std::vector<MacAddress>>(parsed));
    }
    auto started = BatchDraw::start(*source_, poolIndicesOf(excluded, source_->pool()), count_, distinct,
                                    *random_, shard);
    if (RequestProblem* problem = std::get_if<RequestProblem>(&started))
      refuse(problem->field == RequestField::shard ? "shard" : "count", problem->message);
    draw_ = std::make_unique<BatchDraw>(std::move(std::get<BatchDraw>(started)));
  }

  bool done() const { return draw_->made() == count_; }

  // The next address as a Python str.
  PyObject* next() { return text(draw_->next()); }

  py::list all() {
    // MemoryError, as Python gives for any list too long to hold, not pybind11's RuntimeError.
    if (count_ > static_cast<std::uint64_t>(PY_SSIZE_T_MAX)) throw std::bad_alloc();
    PyObject* made = PyList_New(static_cast<Py_ssize_t>(count_));
    if (!made) throw py::error_already_set();
    py::list list = py::reinterpret_steal<py::list>(made);
    std::array<MacAddress, drawnAtOnce> drawn;
    for (std::uint64_t i = 0; i < count_;) {
      // Ctrl-C ends a long batch as it ends any Python loop; the list's empty places are no harm.
      if (PyErr_CheckSignals() != 0) throw py::error_already_set();
      const std::span<MacAddress> part =
          std::span(drawn).first(static_cast<std::size_t>(std::min<std::uint64_t>(drawn.size(), count_ - i)));
      draw_->nextEach(part);
      for (const MacAddress address : part)
        PyList_SET_ITEM(list.ptr(), static_cast<Py_ssize_t>(i++), text(address));
    }
    return list;
  }

 private:
  std::uint64_t count_ = 0;
  MacFormat format_ = MacFormat::colon;
  Py_ssize_t width_ = 0;
  bool lower_;
  std::unique_ptr<RandomSource> random_;
  std::unique_ptr<AddressSource> source_;
  std::unique_ptr<BatchDraw> draw_;
  // Addresses drawn for the list at once, between looks for Ctrl-C.
  static constexpr std::size_t drawnAtOnce = 4096;

  // An address as a Python str, written in place (ASCII: every format has one width).
  PyObject* text(MacAddress address) const {
    PyObject* made = PyUnicode_New(width_, 127);
    if (!made) throw py::error_already_set();
    writeMacAddress(static_cast<char*>(PyUnicode_DATA(made)), address, format_, lower_);
    return made;
  }
};

// The organisation that owns the address, and its block, as --lookup names them; none for an
// address no assignment names (broadcast, multicast, locally administered outside a CID, or unknown).
std::optional<std::pair<std::string, std::string>> lookup(const std::string& text) {
  auto owner = lookUpOwner(text, registryInUse());
  if (const std::string* problem = std::get_if<std::string>(&owner)) refuse("address", *problem);
  const std::optional<AddressOwner>& found = std::get<std::optional<AddressOwner>>(owner);
  if (!found) return std::nullopt;
  return std::pair(found->organisation, found->block);
}

}  // namespace
}  // namespace macbatch

PYBIND11_MODULE(_macbatch, m) {
  using namespace macbatch;
  m.doc() = "Batches of distinct random MAC addresses, as macbatch-cli makes them.";

  py::class_<BatchRun>(m, "Addresses")
      .def("__iter__", [](py::object self) { return self; })
      .def("__next__", [](BatchRun& run) {
        if (run.done()) throw py::stop_iteration();
        return py::reinterpret_steal<py::str>(run.next());
      });

  const auto batchArguments = [](auto&&... extra) {
    return std::tuple(
        py::arg("count"), py::kw_only(), py::arg("seed") = py::none(), py::arg("pool") = py::none(),
        // Only True or False: pybind11 would take distinct=None for False, and allow duplicates.
        py::arg("vendor") = py::none(), py::arg("exclude") = py::none(),
        py::arg("distinct").noconvert() = true, py::arg("format") = "colon",
        py::arg("lower").noconvert() = false, py::arg("shard") = py::none(), extra...);
  };
  std::apply(
      [&](auto&&... arguments) {
        m.def(
            "batch",
            [](const py::object& count, const py::object& seed, const py::object& pool,
               const py::object& vendor, const py::object& exclude, bool distinct, const std::string& format,
               bool lower, const py::object& shard) {
              return BatchRun(count, seed, pool, vendor, exclude, distinct, format, lower, shard).all();
            },
            arguments..., "A list of `count` addresses.");
        m.def(
            "addresses",
            [](const py::object& count, const py::object& seed, const py::object& pool,
               const py::object& vendor, const py::object& exclude, bool distinct, const std::string& format,
               bool lower, const py::object& shard) {
              return std::make_unique<BatchRun>(count, seed, pool, vendor, exclude, distinct, format, lower,
                                                shard);
            },
            arguments..., "The same addresses one at a time, without a list.");
      },
      batchArguments());
  m.def("lookup", &lookup, py::arg("address"),
        "(organisation, block) of the longest assignment that covers the address, or None.");
  python::defineLedger(m);
}
