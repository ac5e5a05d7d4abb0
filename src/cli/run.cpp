#include "cli/run.h"

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <variant>

#include "batch/address_list.h"
#include "batch/address_source.h"
#include "batch/batch_layout.h"
#include "batch/lookup_command.h"
#include "batch/seeded_random.h"
#include "batch/unique_sampler.h"
#include "cli/ledger_command.h"
#include "cli/registry_commands.h"
#include "cli/system_random.h"
#include "core/batch_scripts.h"
#include "core/registry.h"
#include "files/file_path.h"
#include "files/input_text.h"
#include "files/line_reader.h"

namespace macbatch {
namespace {

std::string inQuotes(std::string_view text) {
  std::string quoted(1, '\'');
  quoted.append(text);
  quoted += '\'';
  return quoted;
}

// Raised for a request that cannot be met; run turns it into its message and exitFailure.
struct Unmet {
  std::string message;
};

std::string_view lineEndOf(const CliOptions& options) { return options.crlf ? "\r\n" : platformLineEnd(); }

// The registry --registry names, else the copy in use (see registry_commands.h).
class RegistryChoice {
 public:
  RegistryChoice(const CliOptions& options, RunStreams& streams) : copy_(copyInUse(options, streams)) {
    if (!copy_) throw Unmet{};
  }
  const Registry& get() const { return copy_->registry; }

 private:
  std::optional<ChosenCopy> copy_;
};

// Standard output, or the file of -o that appears only once it is complete.
class Destination {
 public:
  Destination(const CliOptions& options, ByteSink& standardOutput) : sink_(&standardOutput) {
    if (!options.outputFile) return;
    name_ = *options.outputFile;
    std::string reason;
    file_ = FileSink::create(pathFromUtf8(name_), reason);
    if (!file_) throw Unmet{"cannot write " + inQuotes(name_) + ": " + reason};
    sink_ = file_.get();
  }
  ByteSink& sink() { return *sink_; }

  // After the last write: the file renamed into place, or why the output is incomplete.
  void complete(WriteStatus status) {
    if (status == WriteStatus::closed) return;  // the reader has gone: nothing more to say
    if (status == WriteStatus::failed) throw Unmet{failureMessage(sink_->failure())};
    if (file_ && !file_->commit()) throw Unmet{failureMessage(file_->failure())};
  }

 private:
  std::string failureMessage(const std::string& reason) const {
    return file_ ? "cannot write " + inQuotes(name_) + ": " + reason : "write error: " + reason;
  }

  ByteSink* sink_;
  std::string name_;
  std::unique_ptr<FileSink> file_;
};

std::string readTextArgument(const std::optional<TextArgument>& given, std::string_view fallback,
                             std::string_view optionName, std::string_view lineEnd) {
  if (!given) return withLineEnds(fallback, lineEnd);
  if (!given->fromFile) return withLineEnds(given->value, lineEnd);
  auto read = readInputFile(pathFromUtf8(given->value));
  if (const InputFailure* failure = std::get_if<InputFailure>(&read)) {
    throw Unmet{std::string(optionName) + ": cannot read " + inQuotes(given->value) + ": " + failure->reason};
  }
  std::string_view text = std::get<std::string>(read);
  if (text.ends_with("\n")) text.remove_suffix(text.ends_with("\r\n") ? 2 : 1);
  return withLineEnds(text, lineEnd);
}

BatchLayout batchLayoutOf(const CliOptions& options) {
  const std::string_view lineEnd = lineEndOf(options);
  BatchLayout layout;
  layout.format = options.format;
  layout.lowerCase = options.lowerCase;
  layout.lineEnd = lineEnd;
  if (options.separator) layout.separator = withLineEnds(*options.separator, lineEnd);
  layout.wrap = options.wrap;
  if (options.wrap) {
    layout.prefix = readTextArgument(options.prefix, initialPrefixScript, "--prefix", lineEnd);
    layout.suffix = readTextArgument(options.suffix, initialSuffixScript, "--suffix", lineEnd);
  }
  layout.showVendor = options.showVendor;
  layout.json = options.json;
  return layout;
}

AddressSource addressSourceOf(const CliOptions& options, const RegistryChoice& registry) {
  if (options.local) return AddressSource::locallyAdministered();
  if (!options.vendor && options.ouis.empty() && options.blocks.empty()) return AddressSource::windowTable();
  std::vector<MacBlock> blocks = options.blocks;
  for (const std::uint32_t oui : options.ouis)
    blocks.push_back(prefixBlock(static_cast<MacAddress>(oui) << 24, 24));
  if (options.vendor) {
    const std::vector<Assignment> matches = registry.get().matching(*options.vendor);
    if (matches.empty()) {
      throw Unmet{"--vendor: no assignment's organisation contains " + inQuotes(*options.vendor)};
    }
    bool anyUnicast = false;
    for (const Assignment& match : matches) {
      if (isMulticastPrefix(static_cast<std::uint32_t>(match.base >> 24))) continue;  // all multicast
      blocks.push_back(prefixBlock(match.base, match.prefixBits));
      anyUnicast = true;
    }
    if (!anyUnicast) {
      throw Unmet{"--vendor: every block whose organisation contains " + inQuotes(*options.vendor) +
                  " has the group (multicast) bit set"};
    }
  }
  return AddressSource::registryBlocks(std::move(blocks), registry.get());
}

// The pool indices of the listed addresses that lie in the pool, and of the
// broadcast address, which is never printed: sorted, no repeats.
std::vector<std::uint64_t> excludedIndices(const CliOptions& options, const AddressPool& pool) {
  std::vector<std::uint64_t> indices;
  if (const std::optional<std::uint64_t> broadcast = pool.indexOf(macAddressMask))
    indices.push_back(*broadcast);
  for (const std::string& name : options.excludeFiles) {
    auto read = readInputFile(pathFromUtf8(name));
    if (const InputFailure* failure = std::get_if<InputFailure>(&read)) {
      throw Unmet{"--exclude: cannot read " + inQuotes(name) + ": " + failure->reason};
    }
    auto parsed = parseAddressList(std::get<std::string>(read));
    if (const AddressListError* error = std::get_if<AddressListError>(&parsed)) {
      throw Unmet{name + ":" + std::to_string(error->line) + ": " + error->message};
    }
    for (const MacAddress address : std::get<std::vector<MacAddress>>(parsed)) {
      if (const std::optional<std::uint64_t> index = pool.indexOf(address)) indices.push_back(*index);
    }
  }
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  return indices;
}

void checkCount(const CliOptions& options, std::uint64_t poolSize, std::uint64_t excluded) {
  const std::uint64_t available = poolSize - excluded;
  if (options.count == 0) return;
  if (available == 0) throw Unmet{"every address of the pool is excluded"};
  if (options.count <= available || options.allowDuplicates) return;
  std::string holds = std::to_string(available) + " distinct addresses";
  if (excluded > 0)
    holds += " (" + std::to_string(poolSize) + " less " + std::to_string(excluded) + " excluded)";
  throw Unmet{"cannot make " + std::to_string(options.count) + " distinct addresses: the pool holds only " +
              holds};
}

std::unique_ptr<RandomSource> randomSourceOf(const CliOptions& options) {
  if (options.seed) return std::make_unique<SeededRandom>(*options.seed);
  return std::make_unique<SystemRandom>();
}

int generate(const CliOptions& options, RunStreams& streams) {
  const RegistryChoice registry(options, streams);
  const AddressSource source = addressSourceOf(options, registry);
  const AddressPool& pool = source.pool();
  std::vector<std::uint64_t> excluded = excludedIndices(options, pool);
  checkCount(options, pool.size(), excluded.size());
  BatchLayout layout = batchLayoutOf(options);
  const std::unique_ptr<RandomSource> random = randomSourceOf(options);
  UniqueSampler sampler(pool.size(), std::move(excluded), options.count, !options.allowDuplicates, *random);

  Destination destination(options, streams.output);
  BatchPrinter printer(std::move(layout), destination.sink());
  const bool named = options.showVendor || options.json;
  for (std::uint64_t made = 0; made < options.count && !printer.stopped(); ++made) {
    const MacAddress address = pool.addressAt(sampler.next());
    printer.add(address, named ? source.organisation(address) : std::nullopt);
  }
  destination.complete(printer.finish());
  return exitSuccess;
}

LookupLayout lookupLayoutOf(const CliOptions& options) {
  return LookupLayout{options.format, options.lowerCase, std::string(lineEndOf(options))};
}

// The lines of standard input, each answered as it is read; false after a line that is not an
// address. Memory stays the same however long the input: answers and messages go out as they come.
bool lookUpInputLines(const CliOptions& options, const Registry& registry, RunStreams& streams,
                      BufferedWriter& out) {
  const LookupLayout layout = lookupLayoutOf(options);
  LineReader reader(streams.input);
  bool allRead = true;
  std::string line;
  for (std::size_t number = 1; !out.stopped(); ++number) {
    const LineStatus status = reader.next(line);
    if (status == LineStatus::failed) {
      out.flush();
      throw Unmet{"cannot read standard input: " + reader.failure()};
    }
    if (status == LineStatus::end) break;
    if (std::optional<std::string> error = lookUpLine(line, registry, layout, out)) {
      out.flush();  // the answers before it come first
      streams.reportError("standard input, line " + std::to_string(number) + ": " + *error);
      allRead = false;
    }
    if (streams.interactive) out.flush();
  }
  return allRead;
}

int lookUp(const CliOptions& options, RunStreams& streams) {
  const RegistryChoice registry(options, streams);
  Destination destination(options, streams.output);
  BufferedWriter out(destination.sink());
  bool allRead;
  if (options.lookupAddresses.empty()) {
    allRead = lookUpInputLines(options, registry.get(), streams, out);
  } else {
    std::vector<std::string> errors;
    allRead = lookUpAddresses(options.lookupAddresses, registry.get(), lookupLayoutOf(options), out, errors);
    for (const std::string& error : errors) streams.reportError(error);
  }
  if (!allRead) {
    out.flush();  // standard output shows the others; a file is not written
    return exitFailure;
  }
  destination.complete(out.flush());
  return exitSuccess;
}

int listVendorPrefixes(const CliOptions& options, RunStreams& streams) {
  const RegistryChoice registry(options, streams);
  Destination destination(options, streams.output);
  BufferedWriter out(destination.sink());
  if (listVendors(options.vendorFilter, registry.get(), lookupLayoutOf(options), out) == 0) {
    throw Unmet{"--list-vendors: no assignment's organisation contains " + inQuotes(options.vendorFilter)};
  }
  destination.complete(out.flush());
  return exitSuccess;
}

int ledgerCommand(const CliOptions& options, RunStreams& streams) {
  BatchLayout layout = batchLayoutOf(options);
  Destination destination(options, streams.output);
  std::vector<std::string> errors, warnings;
  const LedgerRun result = runLedger(options, layout, destination.sink(), errors, warnings);
  for (const std::string& warning : warnings) {
    if (streams.reportWarning) streams.reportWarning(warning);
  }
  for (const std::string& error : errors) streams.reportError(error);
  if (result.exitCode == exitSuccess) destination.complete(result.written);
  return result.exitCode;
}

}  // namespace

int run(const CliOptions& options, RunStreams streams) {
  try {
    switch (options.command) {
      case Command::lookup:
        return lookUp(options, streams);
      case Command::listVendors:
        return listVendorPrefixes(options, streams);
      case Command::registryUpdate:
        return updateRegistryCopy(options, streams);
      case Command::registryInfo:
        return printRegistryInfo(options, streams);
      case Command::ledger:
        return ledgerCommand(options, streams);
      case Command::generate:
        break;
    }
    return generate(options, streams);
  } catch (const Unmet& unmet) {
    if (!unmet.message.empty()) streams.reportError(unmet.message);
  } catch (const SystemRandomFailure& failure) {
    streams.reportError(failure.what());
  }
  return exitFailure;
}

}  // namespace macbatch
