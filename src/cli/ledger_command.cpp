#include "cli/ledger_command.h"

#include <algorithm>
#include <array>
#include <cwctype>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "batch/address_description.h"
#include "batch/address_list.h"
#include "batch/json_text.h"
#include "cli/ledger_options.h"
#include "cli/registry_commands.h"
#include "core/csv_field.h"
#include "cli/station.h"
#include "cli/system_random.h"
#include "core/quoted_text.h"
#include "files/file_path.h"
#include "files/input_text.h"
#include "files/line_reader.h"
#include "ledger/ledger.h"
#include "ledger/location.h"
#include "ledger/open_store.h"

namespace macbatch {
namespace {

using namespace ledger;

struct LedgerStreams {
  ByteSink& sink;
  BufferedWriter& out;
  RunStreams& run;
  bool terminal;                       // stored text printed on it is escaped, as --lookup's messages are
  std::optional<WriteStatus> printed;  // when a printer of its own wrote to the sink
  std::optional<RecordedBatch> recorded;
};

Actor actorOf(const CliOptions& options) {
  return {utcTimestamp(), userName(), hostName(), MACBATCH_VERSION, options.ledger.commandLine};
}

// `text` as printed: escaped on a terminal, as it is elsewhere.
std::string shown(const LedgerStreams& streams, std::string_view text) {
  return streams.terminal ? escapedText(text) : std::string(text);
}

// One tag a line; blank lines skipped. A file that is not text (an image, UTF-16 without its mark)
// is refused at its first bad line rather than recorded as tags nobody can read back, and read a
// line at a time, so that an endless one (a device) is refused as soon as a line goes wrong.
std::vector<std::string> readTags(const std::string& name) {
  FileResult<std::unique_ptr<InputStream>> input = openInputFile(pathFromUtf8(name));
  if (!input) throw LedgerError("cannot read " + quotedInput(name) + ": " + input.error().reason);
  LineReader reader(**input);
  std::vector<std::string> tags;
  std::unordered_map<std::string, std::size_t> lineOfTag;
  std::string text;
  for (std::size_t number = 1;; ++number) {
    const FileResult<LineStatus> status = reader.next(text);
    if (!status) throw LedgerError("cannot read " + quotedInput(name) + ": " + status.error().reason);
    if (*status == LineStatus::end) break;
    const std::string_view line = trimmedLine(text);
    if (line.empty()) continue;
    const std::string where = escapedText(name) + ":" + std::to_string(number) + ": ";
    if (const std::optional<std::string> fault = tagFault(line)) {
      throw LedgerError(where + "the tag " + quotedInput(line) + " " + *fault + "; nothing was allocated");
    }
    if (const auto [first, added] = lineOfTag.emplace(line, number); !added) {
      throw LedgerError(where + "the tag " + quotedInput(line) + " is on line " +
                        std::to_string(first->second) + " already; nothing was allocated");
    }
    tags.emplace_back(line);
  }
  if (tags.empty()) throw LedgerError(quotedInput(name) + " holds no tag");
  return tags;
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

// The file a path names once every link on the way is followed, as far as it exists.
std::filesystem::path resolvedPath(std::filesystem::path path) {
  std::error_code error;
  for (int links = 0; links < 40 && std::filesystem::is_symlink(path, error); ++links) {
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  const std::filesystem::path whole =
      std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
  return error ? path.lexically_normal() : whole;
}

// Windows file systems compare names without case: B.DB-WAL is b.db-wal.
bool samePathText(const std::filesystem::path& a, const std::filesystem::path& b) {
#ifdef _WIN32
  const auto folded = [](std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
  };
  return folded(a.wstring()) == folded(b.wstring());
#else
  return a == b;
#endif
}

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  if (std::filesystem::exists(a, error) && std::filesystem::exists(b, error)) {
    const bool same = std::filesystem::equivalent(a, b, error);
    if (!error) return same;
  }
  return samePathText(resolvedPath(a), resolvedPath(b));
}

// Writing the output over the ledger, or over the journal SQLite keeps beside it, would destroy the
// record of every address handed out, and the next `init` would hand them out again.
void refuseOutputOverLedger(const CliOptions& options) {
  const std::string& location = options.ledger.location;
  if (!options.outputFile || isServerLocation(location)) return;
  const std::filesystem::path output = pathFromUtf8(*options.outputFile);
  // SQLite keeps its side files beside the file a link names, not beside the link.
  std::error_code error;
  const std::filesystem::path named = pathFromUtf8(location);
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(named, error);
  const auto isFileOfLedger = [&](const char* suffix) {
    if (sameFile(output, pathFromUtf8(location + suffix))) return true;
    if (error || resolved.empty()) return false;
    std::filesystem::path beside = resolved;
    beside += suffix;
    return sameFile(output, beside);
  };
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    if (isFileOfLedger(suffix)) {
      throw LedgerError("-o " + quotedText(*options.outputFile) +
                        (*suffix ? " is a file of the ledger " : " is the ledger ") + quotedText(location) +
                        "; nothing was allocated");
    }
  }
}

// What a batch printed with --show-vendor or --json names as the address's owner; nothing where the
// printer says what kind of address it is, as --lookup does.
std::optional<std::string_view> organisationOf(MacAddress address, const Registry& registry) {
  if (addressKindLabel(address)) return std::nullopt;
  const std::optional<Assignment> assignment = registry.lookup(address);
  return assignment ? std::optional(assignment->organisation) : std::nullopt;
}

int allocate(const CliOptions& options, const BatchLayout& layout, LedgerStreams& streams) {
  const LedgerOptions& given = options.ledger;
  refuseOutputOverLedger(options);
  // The registry --lookup reads, loaded before anything is taken: a failure costs no unit.
  std::optional<ChosenCopy> registry;
  if (layout.showVendor || layout.json) {
    registry = copyInUse(options, streams.run);
    if (!registry) return exitFailure;
  }
  AllocationRequest request;
  request.units = given.count;
  if (given.tagsFile) request.unitTags = readTags(*given.tagsFile);
  request.batchTag = given.tag;
  request.again = given.again;
  const std::unique_ptr<Store> store = openStore(given.location, OpenIntent::useExisting);
  Ledger ledger = Ledger::open(*store);
  const Allocation allocation = ledger.allocate(request, actorOf(options));

  // Committed: from here on the units are used up, printed or not.
  streams.recorded = RecordedBatch{allocation.batch, allocation.bases.size()};
  const std::uint64_t perUnit = given.allAddresses ? allocation.step : 1;
  if (!allocation.tags.empty()) {
    std::string& out = streams.out.buffer();
    for (std::size_t i = 0; i < allocation.bases.size(); ++i) {
      for (std::uint64_t k = 0; k < perUnit; ++k) {
        const MacAddress address = allocation.bases[i] + k;
        appendCsvField(out, shown(streams, allocation.tags[i]));
        out += ',';
        appendMacAddress(out, address, layout.format, layout.lowerCase);
        if (registry) {
          out += ',';
          appendCsvField(out, describeAddress(address, registry->registry));
        }
        out += layout.lineEnd;
        streams.out.flushWhenFull();
      }
    }
  } else {
    BatchPrinter printer(layout, streams.sink);
    for (const MacAddress base : allocation.bases) {
      for (std::uint64_t k = 0; k < perUnit && !printer.stopped(); ++k) {
        const MacAddress address = base + k;
        if (!registry) {
          printer.add(address, std::nullopt);
          continue;
        }
        printer.add(address, organisationOf(address, registry->registry), registryMatch(address, registry->registry));
      }
    }
    streams.printed = printer.finish();
  }
  const std::uint64_t freeAddresses = allocation.freeUnits * allocation.step;
  if (given.warnBelow && freeAddresses < *given.warnBelow) {
    if (streams.run.reportWarning) {
      streams.run.reportWarning("only " + std::to_string(freeAddresses) + " addresses stay free in " +
                                maskedLocation(given.location));
    }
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
  // A line at a time, so that an endless input (a device) is refused at its first bad line.
  FileResult<std::unique_ptr<InputStream>> input = openInputFile(pathFromUtf8(given.file));
  if (!input) throw LedgerError("cannot read " + quotedText(given.file) + ": " + input.error().reason);
  LineReader reader(**input);
  std::vector<MacAddress> addresses;
  std::string text;
  for (std::size_t number = 1;; ++number) {
    const FileResult<LineStatus> status = reader.next(text);
    if (!status) throw LedgerError("cannot read " + quotedText(given.file) + ": " + status.error().reason);
    if (*status == LineStatus::end) break;
    const std::string_view line = trimmedLine(text);
    if (line.empty()) continue;
    const std::optional<MacAddress> address = parseMacAddress(line);
    if (!address) {
      throw LedgerError(escapedText(given.file) + ":" + std::to_string(number) + ": " + quotedInput(line) +
                        " is not an address; nothing was imported");
    }
    addresses.push_back(*address);
  }
  const std::unique_ptr<Store> store = openStore(given.location, OpenIntent::useExisting);
  Ledger ledger = Ledger::open(*store);
  ledger.importAddresses(addresses, actorOf(options));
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

void appendUnitCsv(std::string& out, const UnitRecord& unit, const BatchLayout& layout,
                   const LedgerStreams& streams) {
  appendMacAddress(out, unit.base, layout.format, layout.lowerCase);
  out += ',';
  out += std::to_string(unit.step);
  out += ',';
  appendCsvField(out, shown(streams, unit.tag));
  out += ',';
  out += std::to_string(unit.batch);
  out += ',';
  out += stateName(unit.state);
  out += ',';
  out += shown(streams, unit.time);
  out += ',';
  appendCsvField(out, shown(streams, unit.user));
  out += ',';
  appendCsvField(out, shown(streams, unit.host));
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
    // 202612010001 is an address and may be a serial number too: both are looked for.
    std::vector<UnitRecord> found;
    if (address) found = ledger.findAddress(*address);
    for (UnitRecord& unit : ledger.findTag(item)) {
      const auto same = [&unit](const UnitRecord& other) {
        return other.base == unit.base && other.batch == unit.batch && other.tag == unit.tag;
      };
      if (std::none_of(found.begin(), found.end(), same)) found.push_back(std::move(unit));
    }
    if (found.empty()) {
      streams.run.reportError(quotedInput(item) + " is in no unit of the ledger");
      exitCode = exitFailure;
    }
    for (const UnitRecord& unit : found) appendUnitCsv(out, unit, layout, streams);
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
    if (options.ledger.batch && unit.batch != *options.ledger.batch) return;
    if (json) {
      out += first ? "" : ",";
      out += layout.lineEnd + "  ";
      appendUnitJson(out, unit);
    } else {
      appendUnitCsv(out, unit, layout, streams);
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
    streams.out.append(shown(streams, entry.time) + "\t" + shown(streams, entry.user) + "@" +
                       shown(streams, entry.host) + "\t" + shown(streams, entry.version) + "\t" +
                       shown(streams, entry.commandLine) + layout.lineEnd);
  }
  return exitSuccess;
}

}  // namespace

LedgerRun runLedger(const CliOptions& options, const BatchLayout& layout, ByteSink& output, RunStreams& run) {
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
  LedgerStreams streams{output, out, run, run.interactive && !options.outputFile, std::nullopt, std::nullopt};
  LedgerRun result;
  try {
    for (const auto& [action, handler] : handlers) {
      if (action == options.ledger.action) result.exitCode = handler(options, layout, streams);
    }
  } catch (const LedgerError& error) {
    run.reportError(error.what());
    return result;
  } catch (const SystemRandomFailure& failure) {
    run.reportError(failure.what());
    return result;
  }
  result.written = streams.printed ? *streams.printed : out.flush();
  result.recorded = streams.recorded;
  return result;
}

// The ledger's name as a word a POSIX shell takes back whole and as a name, not an option, so that
// the commands below can be pasted; a name the terminal would act on is shown escaped instead.
std::string nameToPaste(const std::string& location) {
  if (escapedText(location) != location) return quotedText(location);
  std::string word = location.starts_with('-') ? "'./" : "'";
  for (const char c : location) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

std::string recordedBatchMessage(const CliOptions& options, const RecordedBatch& batch) {
  const std::string ledger = nameToPaste(maskedLocation(options.ledger.location));
  const std::string id = std::to_string(batch.id);
  return "batch " + id + " (" + std::to_string(batch.units) + (batch.units == 1 ? " unit" : " units") +
         ") was recorded all the same and stays allocated; list it with: macbatch-cli ledger export " +
         ledger + " --batch " + id + "; release it with: macbatch-cli ledger release " + ledger +
         " --batch " + id;
}

}  // namespace macbatch
