#include "cli/ledger_command.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "batch/address_description.h"
#include "batch/address_list.h"
#include "batch/address_template.h"
#include "batch/json_text.h"
#include "cli/ledger_options.h"
#include "cli/unit_printer.h"
#include "cli/registry_commands.h"
#include "cli/station.h"
#include "cli/system_random.h"
#include "core/quoted_text.h"
#include "files/file_path.h"
#include "files/input_text.h"
#include "files/line_reader.h"
#include "files/output_file_set.h"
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
  const UnitTemplateMaker& makeTemplate;
  std::optional<std::string> filesFailure;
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

// Writing the output over the ledger, or over the journal SQLite keeps beside it, would destroy the
// record of every address handed out, and the next `init` would hand them out again.
void refuseOutputOverLedger(const std::string& location, const std::string& outputName) {
  if (isServerLocation(location)) return;
  const std::filesystem::path output = pathFromUtf8(outputName);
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
      throw LedgerError("-o " + quotedText(outputName) +
                        (*suffix ? " is a file of the ledger " : " is the ledger ") + quotedText(location) +
                        "; nothing was allocated");
    }
  }
}

std::vector<PrintedUnit> printedUnits(const Allocation& allocation, const AllocationRequest& request) {
  std::vector<PrintedUnit> units;
  units.reserve(allocation.bases.size());
  const std::string_view batchTag = request.batchTag ? std::string_view(*request.batchTag) : std::string_view();
  for (std::size_t i = 0; i < allocation.bases.size(); ++i) {
    units.push_back(
        {allocation.bases[i], allocation.tags.empty() ? batchTag : std::string_view(allocation.tags[i])});
  }
  return units;
}

// The file of each unit for -o naming each unit: its name from the pattern, then opened, all
// before the allocation commits, so that a name that cannot be written costs no unit.
class UnitFiles {
 public:
  UnitFiles(const AddressTemplate& pattern, const std::string& location) : pattern_(pattern), location_(location) {}

  void open(const UnitPrinting& printing, std::span<const PrintedUnit> units) {
    files_ = OutputFileSet();
    names_.clear();
    std::vector<MacAddress> further;
    for (std::size_t i = 0; i < units.size(); ++i) {
      std::string name;
      pattern_.render(unitValues(printing, units, i, further), name);
      refuseOutputOverLedger(location_, name);
      if (const auto same = std::find(names_.begin(), names_.end(), name); same != names_.end()) {
        throw LedgerError("-o: units " + std::to_string(same - names_.begin() + 1) + " and " +
                          std::to_string(i + 1) + " would both be written to " + quotedText(name) +
                          "; nothing was allocated");
      }
      if (const FileResult<void> added = files_.add(pathFromUtf8(name)); !added) {
        throw LedgerError("-o: cannot write " + quotedText(name) + ": " + added.error().reason +
                          "; nothing was allocated");
      }
      names_.push_back(std::move(name));
    }
  }

  // Every file written and put in place, or why none was.
  std::optional<std::string> write(const UnitPrinting& printing, std::span<const PrintedUnit> units) {
    FileResult<void> done;
    for (std::size_t i = 0; i < units.size() && done; ++i) done = files_.write(i, unitText(printing, units, i));
    if (done) done = files_.commit();
    if (done) return std::nullopt;
    return "cannot write " + quotedText(names_.at(files_.failedIndex())) + ": " + done.error().reason +
           "; no file of the batch was written";
  }

 private:
  const AddressTemplate& pattern_;
  const std::string& location_;
  OutputFileSet files_;
  std::vector<std::string> names_;
};

// The name -o gives each unit, compiled as a template; a problem is a usage error.
std::optional<AddressTemplate> unitFilePattern(const CliOptions& options, TemplateContext context,
                                               LedgerStreams& streams) {
  if (!options.outputFile || !namesEachUnit(*options.outputFile)) return std::nullopt;
  context.settings = options.settings;
  for (const TemplateSetting& setting : options.settings) context.knownSettings.push_back(setting.name);
  auto compiled = AddressTemplate::compile(*options.outputFile, context);
  if (const TemplateProblem* problem = std::get_if<TemplateProblem>(&compiled)) {
    streams.run.reportError("-o: " + problem->describe());
    return std::nullopt;
  }
  return std::move(std::get<AddressTemplate>(compiled));
}

int allocate(const CliOptions& options, const BatchLayout& layout, LedgerStreams& streams) {
  const LedgerOptions& given = options.ledger;
  const bool filePerUnit = options.outputFile && namesEachUnit(*options.outputFile);
  if (options.outputFile && !filePerUnit) refuseOutputOverLedger(given.location, *options.outputFile);
  AllocationRequest request;
  request.units = given.count;
  if (given.tagsFile) request.unitTags = readTags(*given.tagsFile);
  request.batchTag = given.tag;
  request.again = given.again;
  request.once = given.once;
  // A tag that would lead a unit's file out of its folder, or that no file name may hold.
  if (filePerUnit && options.outputFile->find("{tag") != std::string::npos) {
    std::vector<std::string> tags = request.unitTags;
    if (request.batchTag) tags.push_back(*request.batchTag);
    for (const std::string& tag : tags) {
      if (const std::optional<std::string> fault = fileNamePartFault(tag)) {
        throw LedgerError("-o: the tag " + quotedInput(tag) + " " + *fault +
                          ", so it cannot name a unit's file; nothing was allocated");
      }
    }
  }
  const std::unique_ptr<Store> store = openStore(given.location, OpenIntent::useExisting);
  Ledger ledger = Ledger::open(*store);

  // What a template may name is known once the ledger is: the addresses of a unit, and its tag.
  UnitPrinting printing;
  printing.layout = layout;
  printing.step = ledger.setup().step;
  printing.allAddresses = given.allAddresses;
  printing.tagLines = !request.unitTags.empty();
  printing.terminal = streams.terminal;
  TemplateContext units;
  units.format = layout.format;
  units.lowerCase = layout.lowerCase;
  units.unitAddresses = static_cast<std::size_t>(printing.step - 1);
  units.hasTag = !request.unitTags.empty() || request.batchTag;
  printing.layout.templated = streams.makeTemplate(units);
  const std::optional<AddressTemplate> pattern = unitFilePattern(options, units, streams);
  if (filePerUnit && !pattern) return exitUsage;
  // The registry --lookup reads, loaded before anything is taken: a failure costs no unit.
  const std::optional<TemplateLayout>& templated = printing.layout.templated;
  const bool namesAddresses = layout.showVendor || layout.json ||
                              (templated && templated->addressTemplate->usesOrganisation()) ||
                              (pattern && pattern->usesOrganisation());
  std::optional<ChosenCopy> registry;
  if (namesAddresses) {
    registry = copyInUse(options, streams.run);
    if (!registry) return exitFailure;
    printing.registry = &registry->registry;
  }
  std::optional<UnitFiles> files;
  if (pattern) {
    files.emplace(*pattern, given.location);
    request.beforeCommit = [&](const Allocation& answer) { files->open(printing, printedUnits(answer, request)); };
  }
  const Allocation allocation = ledger.allocate(request, actorOf(options));

  // Committed: from here on the units are used up, printed or not.
  if (allocation.newUnits > 0) streams.recorded = RecordedBatch{allocation.batch, allocation.newUnits};
  const std::vector<PrintedUnit> printed = printedUnits(allocation, request);
  if (files) {
    streams.filesFailure = files->write(printing, printed);
  } else {
    streams.printed = printUnits(printing, printed, streams.sink);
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

LedgerRun runLedger(const CliOptions& options, const BatchLayout& layout, ByteSink& output, RunStreams& run,
                    const UnitTemplateMaker& makeTemplate) {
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
  LedgerStreams streams{output,       out,          run, run.interactive && !options.outputFile,
                        std::nullopt, std::nullopt, makeTemplate, std::nullopt};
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
  result.filesFailure = streams.filesFailure;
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

bool namesEachUnit(std::string_view name) {
  for (const std::string_view field : {"{tag}", "{tag:", "{n}", "{n:", "{mac}", "{mac:"}) {
    if (name.find(field) != std::string_view::npos) return true;
  }
  // {mac1} …
  for (std::size_t at = name.find("{mac"); at != std::string_view::npos; at = name.find("{mac", at + 1)) {
    if (at + 4 < name.size() && name[at + 4] >= '1' && name[at + 4] <= '9') return true;
  }
  return false;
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
