#include "cli/ledger_command.h"

#include <array>
#include <filesystem>
#include <memory>
#include <string_view>

#include "batch/address_list.h"
#include "batch/json_text.h"
#include "cli/station.h"
#include "cli/system_random.h"
#include "files/file_path.h"
#include "files/input_text.h"
#include "ledger/ledger.h"
#include "ledger/open_store.h"
#include "core/quoted_text.h"

namespace macbatch {
namespace {

using namespace ledger;

struct LedgerStreams {
  ByteSink& sink;
  BufferedWriter& out;
  std::vector<std::string>& errors;
  std::vector<std::string>& warnings;
  std::optional<WriteStatus> printed;  // when a printer of its own wrote to the sink
};

Actor actorOf(const CliOptions& options) {
  return {utcTimestamp(), userName(), hostName(), MACBATCH_VERSION, options.ledger.commandLine};
}

std::string fileText(const std::string& name) {
  FileResult<std::string> read = readInputFile(pathFromUtf8(name));
  if (!read) throw LedgerError("cannot read " + quotedInput(name) + ": " + read.error().reason);
  return std::move(*read);
}

// One tag a line; blank lines skipped.
std::vector<std::string> readTags(const std::string& name) {
  const std::string text = fileText(name);
  std::string_view rest = text;
  if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
  std::vector<std::string> tags;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = trimmedLine(rest.substr(0, end));
    if (!line.empty()) tags.emplace_back(line);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  if (tags.empty()) throw LedgerError(quotedInput(name) + " holds no tag");
  return tags;
}

void appendCsvField(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out.append(text);
    return;
  }
  out += '"';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

int init(const CliOptions& options, const BatchLayout&, LedgerStreams&) {
  const LedgerOptions& given = options.ledger;
  if (!isServerLocation(given.location) && std::filesystem::exists(pathFromUtf8(given.location))) {
    throw LedgerError(given.location + " already exists; a new ledger needs a new file");
  }
  LedgerSetup setup{given.blocks,
                    given.randomOrder ? Order::random : Order::sequential,
                    given.step,
                    {},
                    given.reuseAfterDays};
  if (!fillSystemEntropy(setup.key.data(), sizeof setup.key)) throw SystemRandomFailure();
  const std::unique_ptr<Store> store = openStore(given.location, OpenIntent::createNew);
  Ledger::create(*store, setup, actorOf(options));
  return exitSuccess;
}

int allocate(const CliOptions& options, const BatchLayout& layout, LedgerStreams& streams) {
  const LedgerOptions& given = options.ledger;
  AllocationRequest request;
  request.units = given.count;
  if (given.tagsFile) request.unitTags = readTags(*given.tagsFile);
  request.batchTag = given.tag;
  request.again = given.again;
  const std::unique_ptr<Store> store = openStore(given.location, OpenIntent::useExisting);
  Ledger ledger = Ledger::open(*store);
  const Allocation allocation = ledger.allocate(request, actorOf(options));

  // Committed: from here on the units are used up, printed or not.
  const std::uint64_t perUnit = given.allAddresses ? allocation.step : 1;
  if (!allocation.tags.empty()) {
    std::string& out = streams.out.buffer();
    for (std::size_t i = 0; i < allocation.bases.size(); ++i) {
      for (std::uint64_t k = 0; k < perUnit; ++k) {
        appendCsvField(out, allocation.tags[i]);
        out += ',';
        appendMacAddress(out, allocation.bases[i] + k, layout.format, layout.lowerCase);
        out += layout.lineEnd;
        streams.out.flushWhenFull();
      }
    }
  } else {
    BatchPrinter printer(layout, streams.sink);
    for (const MacAddress base : allocation.bases) {
      for (std::uint64_t k = 0; k < perUnit && !printer.stopped(); ++k) printer.add(base + k, std::nullopt);
    }
    streams.printed = printer.finish();
  }
  const std::uint64_t freeAddresses = allocation.freeUnits * allocation.step;
  if (given.warnBelow && freeAddresses < *given.warnBelow) {
    streams.warnings.push_back("only " + std::to_string(freeAddresses) + " addresses stay free in " +
                               maskedLocation(given.location));
  }
  return exitSuccess;
}

int release(const CliOptions& options, const BatchLayout&, LedgerStreams&) {
  const LedgerOptions& given = options.ledger;
  std::vector<MacAddress> addresses;
  for (const std::string& item : given.items) {
    const std::optional<MacAddress> address = parseMacAddress(item);
    if (!address) throw LedgerError(quotedInput(item) + " is not a MAC address");
    addresses.push_back(*address);
  }
  const std::unique_ptr<Store> store = openStore(given.location, OpenIntent::useExisting);
  Ledger ledger = Ledger::open(*store);
  if (given.batch) {
    ledger.releaseBatch(*given.batch, actorOf(options));
  } else if (given.tag) {
    ledger.releaseTag(*given.tag, actorOf(options));
  } else {
    ledger.releaseAddresses(addresses, actorOf(options));
  }
  return exitSuccess;
}

int importInventory(const CliOptions& options, const BatchLayout&, LedgerStreams&) {
  const LedgerOptions& given = options.ledger;
  auto parsed = parseAddressList(fileText(given.file));
  if (const AddressListError* error = std::get_if<AddressListError>(&parsed)) {
    throw LedgerError(given.file + ":" + std::to_string(error->line) + ": " + error->message +
                      "; nothing was imported");
  }
  const std::unique_ptr<Store> store = openStore(given.location, OpenIntent::useExisting);
  Ledger ledger = Ledger::open(*store);
  ledger.importAddresses(std::get<std::vector<MacAddress>>(parsed), actorOf(options));
  return exitSuccess;
}

std::string shareUsed(const BlockStatus& status) {
  const std::uint64_t used = status.size - status.free;
  char text[16];
  std::snprintf(text, sizeof text, "%.1f%%",
                100.0 * static_cast<double>(used) / static_cast<double>(status.size));
  return text;
}

int status(const CliOptions& options, const BatchLayout& layout, LedgerStreams& streams) {
  const std::unique_ptr<Store> store = openStore(options.ledger.location, OpenIntent::useExisting);
  Ledger ledger = Ledger::open(*store);
  const std::vector<BlockStatus> blocks = ledger.status(utcTimestamp());
  std::string& out = streams.out.buffer();
  const std::string lineEnd = layout.lineEnd;
  if (options.ledger.json) {
    out += "[";
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      const BlockStatus& b = blocks[i];
      out += i == 0 ? "" : ",";
      out += lineEnd + "  {\"block\": ";
      appendJsonString(out, formatMacBlock(b.block));
      out += ", \"size\": " + std::to_string(b.size) + ", \"allocated\": " + std::to_string(b.allocated) +
             ", \"imported\": " + std::to_string(b.imported) +
             ", \"released\": " + std::to_string(b.released) + ", \"free\": " + std::to_string(b.free) +
             ", \"runs_out\": ";
      if (b.runsOutOn) {
        appendJsonString(out, *b.runsOutOn);
      } else {
        out += "null";
      }
      out += "}";
    }
    out += lineEnd + "]" + lineEnd;
    return exitSuccess;
  }
  out += "block\tsize\tallocated\timported\treleased\tfree\tused\truns out" + lineEnd;
  for (const BlockStatus& b : blocks) {
    out += formatMacBlock(b.block) + "\t" + std::to_string(b.size) + "\t" + std::to_string(b.allocated) +
           "\t" + std::to_string(b.imported) + "\t" + std::to_string(b.released) + "\t" +
           std::to_string(b.free) + "\t" + shareUsed(b) + "\t" + b.runsOutOn.value_or("-") + lineEnd;
  }
  return exitSuccess;
}

constexpr std::string_view unitCsvHeader = "address,step,tag,batch,state,time,user,host";

void appendUnitCsv(std::string& out, const UnitRecord& unit, const BatchLayout& layout) {
  appendMacAddress(out, unit.base, layout.format, layout.lowerCase);
  out += ',';
  out += std::to_string(unit.step);
  out += ',';
  appendCsvField(out, unit.tag);
  out += ',';
  out += std::to_string(unit.batch);
  out += ',';
  out += stateName(unit.state);
  out += ',';
  out += unit.time;
  out += ',';
  appendCsvField(out, unit.user);
  out += ',';
  appendCsvField(out, unit.host);
  out += layout.lineEnd;
}

void appendUnitJson(std::string& out, const UnitRecord& unit) {
  out += "{\"address\": ";
  appendJsonString(out, formatMacAddress(unit.base, MacFormat::colon));
  out += ", \"step\": " + std::to_string(unit.step) + ", \"tag\": ";
  appendJsonString(out, unit.tag);
  out += ", \"batch\": " + std::to_string(unit.batch) + ", \"state\": \"" + stateName(unit.state) +
         "\", \"time\": ";
  appendJsonString(out, unit.time);
  out += ", \"user\": ";
  appendJsonString(out, unit.user);
  out += ", \"host\": ";
  appendJsonString(out, unit.host);
  out += "}";
}

int find(const CliOptions& options, const BatchLayout& layout, LedgerStreams& streams) {
  const std::unique_ptr<Store> store = openStore(options.ledger.location, OpenIntent::useExisting);
  Ledger ledger = Ledger::open(*store);
  std::string& out = streams.out.buffer();
  out.append(unitCsvHeader);
  out += layout.lineEnd;
  int exitCode = exitSuccess;
  for (const std::string& item : options.ledger.items) {
    const std::optional<MacAddress> address = parseMacAddress(item);
    const std::vector<UnitRecord> found = address ? ledger.findAddress(*address) : ledger.findTag(item);
    if (found.empty()) {
      streams.errors.push_back(quotedInput(item) + " is in no unit of the ledger");
      exitCode = exitFailure;
    }
    for (const UnitRecord& unit : found) appendUnitCsv(out, unit, layout);
    streams.out.flushWhenFull();
  }
  return exitCode;
}

int exportUnits(const CliOptions& options, const BatchLayout& layout, LedgerStreams& streams) {
  const std::unique_ptr<Store> store = openStore(options.ledger.location, OpenIntent::useExisting);
  Ledger ledger = Ledger::open(*store);
  std::string& out = streams.out.buffer();
  const bool json = options.ledger.json;
  bool first = true;
  if (json) {
    out += "[";
  } else {
    out.append(unitCsvHeader);
    out += layout.lineEnd;
  }
  ledger.forEachUnit([&](const UnitRecord& unit) {
    if (json) {
      out += first ? "" : ",";
      out += layout.lineEnd + "  ";
      appendUnitJson(out, unit);
    } else {
      appendUnitCsv(out, unit, layout);
    }
    first = false;
    streams.out.flushWhenFull();
  });
  if (json) out += layout.lineEnd + "]" + layout.lineEnd;
  return exitSuccess;
}

int log(const CliOptions& options, const BatchLayout& layout, LedgerStreams& streams) {
  const std::unique_ptr<Store> store = openStore(options.ledger.location, OpenIntent::useExisting);
  Ledger ledger = Ledger::open(*store);
  for (const LogEntry& entry : ledger.log()) {
    streams.out.append(entry.time + "\t" + entry.user + "@" + entry.host + "\t" + entry.version + "\t" +
                       entry.commandLine + layout.lineEnd);
  }
  return exitSuccess;
}

}  // namespace

LedgerRun runLedger(const CliOptions& options, const BatchLayout& layout, ByteSink& output,
                    std::vector<std::string>& errors, std::vector<std::string>& warnings) {
  using Handler = int (*)(const CliOptions&, const BatchLayout&, LedgerStreams&);
  constexpr std::array<std::pair<LedgerAction, Handler>, 8> handlers = {{
      {LedgerAction::init, init},
      {LedgerAction::allocate, allocate},
      {LedgerAction::release, release},
      {LedgerAction::import, importInventory},
      {LedgerAction::status, status},
      {LedgerAction::find, find},
      {LedgerAction::exportUnits, exportUnits},
      {LedgerAction::log, log},
  }};
  BufferedWriter out(output);
  LedgerStreams streams{output, out, errors, warnings, std::nullopt};
  LedgerRun result;
  try {
    for (const auto& [action, handler] : handlers) {
      if (action == options.ledger.action) result.exitCode = handler(options, layout, streams);
    }
  } catch (const LedgerError& error) {
    errors.push_back(error.what());
    return result;
  } catch (const SystemRandomFailure& failure) {
    errors.push_back(failure.what());
    return result;
  }
  result.written = streams.printed ? *streams.printed : out.flush();
  return result;
}

}  // namespace macbatch
