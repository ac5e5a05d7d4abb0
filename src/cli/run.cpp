#include "cli/run.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>

#include "batch/address_list.h"
#include "batch/batch_layout.h"
#include "batch/batch_request.h"
#include "batch/lookup_command.h"
#include "batch/preset_table.h"
#include "batch/request_text.h"
#include "batch/seeded_random.h"
#include "cli/check_command.h"
#include "cli/ledger_command.h"
#include "cli/registry_commands.h"
#include "cli/system_random.h"
#include "core/batch_scripts.h"
#include "core/registry.h"
#include "files/file_path.h"
#include "files/input_text.h"
#include "files/line_reader.h"
#include "core/quoted_text.h"

namespace macbatch {
namespace {

// Raised for a request that cannot be met; run reports its message (none when it has been
// reported already) and returns exitFailure.
class Unmet : public std::runtime_error {
 public:
  explicit Unmet(const std::string& message = {}) : std::runtime_error(message) {}
};

// Raised for a command line that cannot be used as it is, found once its files are read (a
// template's field): run reports its message and returns exitUsage.
class Misused : public std::runtime_error {
 public:
  explicit Misused(const std::string& message) : std::runtime_error(message) {}
};

std::string_view lineEndOf(const CliOptions& options) {
  const Preset* preset = options.preset ? presetNamed(*options.preset) : nullptr;
  if (preset && !preset->lineEnd.empty()) return preset->lineEnd;
  return options.crlf ? "\r\n" : platformLineEnd();
}

// The registry --registry names, else the copy in use (see registry_commands.h); read when first
// asked for, as a run that needs none should not pay for reading a copy.
class RegistryChoice {
 public:
  RegistryChoice(const CliOptions& options, RunStreams& streams) : options_(options), streams_(streams) {}
  const Registry& get() {
    if (!copy_) copy_ = copyInUse(options_, streams_);
    if (!copy_) throw Unmet{};
    return copy_->registry;
  }

 private:
  const CliOptions& options_;
  RunStreams& streams_;
  std::optional<ChosenCopy> copy_;
};

// Standard output, or the file of -o that appears only once it is complete.
class Destination {
 public:
  Destination(const CliOptions& options, ByteSink& standardOutput) : sink_(&standardOutput) {
    if (!options.outputFile) return;
    name_ = *options.outputFile;
    FileResult<std::unique_ptr<FileSink>> created = FileSink::create(pathFromUtf8(name_));
    if (!created) throw Unmet{"cannot write " + quotedText(name_) + ": " + created.error().reason};
    file_ = std::move(*created);
    sink_ = file_.get();
  }
  ByteSink& sink() { return *sink_; }

  // After the last write: the file renamed into place, or why the output is incomplete.
  std::optional<std::string> completion(WriteStatus status) {
    if (status == WriteStatus::closed) return std::nullopt;  // the reader has gone: nothing more to say
    if (status == WriteStatus::failed) return failureMessage(sink_->failure());
    if (file_ && !file_->commit()) return failureMessage(file_->failure());
    return std::nullopt;
  }
  void complete(WriteStatus status) {
    if (std::optional<std::string> failure = completion(status)) throw Unmet{*failure};
  }

 private:
  std::string failureMessage(const std::string& reason) const {
    return file_ ? "cannot write " + quotedText(name_) + ": " + reason : "write error: " + reason;
  }

  ByteSink* sink_;
  std::string name_;
  std::unique_ptr<FileSink> file_;
};

// A template, prefix or suffix is a page of text, never an endless stream (@/dev/zero).
constexpr std::size_t longestTextArgument = 1 << 20;

std::string readTextArgument(const std::optional<TextArgument>& given, std::string_view fallback,
                             std::string_view optionName, std::string_view lineEnd) {
  if (!given) return withLineEnds(fallback, lineEnd);
  if (!given->fromFile) return withLineEnds(given->value, lineEnd);
  const FileResult<std::string> read = readInputFile(pathFromUtf8(given->value), longestTextArgument);
  if (!read) {
    throw Unmet{std::string(optionName) + ": cannot read " + quotedText(given->value) + ": " + read.error().reason};
  }
  std::string_view text = *read;
  if (text.ends_with("\n")) text.remove_suffix(text.ends_with("\r\n") ? 2 : 1);
  return withLineEnds(text, lineEnd);
}

// --template or --preset, their texts read and every field checked, for `count` addresses.
std::optional<TemplateLayout> templateLayoutOf(const CliOptions& options, std::uint64_t count,
                                               TemplateContext context = {}) {
  if (!options.addressTemplate && !options.preset) return std::nullopt;
  const std::string_view lineEnd = lineEndOf(options);
  TemplateRequest request;
  if (options.addressTemplate) request.templateText = readTextArgument(options.addressTemplate, "", "--template", "\n");
  request.presetName = options.preset;
  request.settings = options.settings;
  if (options.prefix) request.prefix = readTextArgument(options.prefix, "", "--prefix", "\n");
  if (options.suffix) request.suffix = readTextArgument(options.suffix, "", "--suffix", "\n");
  context.format = options.format;
  context.lowerCase = options.lowerCase;
  auto made = makeTemplateLayout(request, std::move(context), lineEnd, count);
  if (const TemplateProblem* problem = std::get_if<TemplateProblem>(&made)) {
    throw Misused{(options.addressTemplate && problem->line > 0 ? "--template: " : "") + problem->describe()};
  }
  return std::move(std::get<TemplateLayout>(made));
}

// `withTemplate`: false where the template is compiled later, once what it may name is known.
BatchLayout batchLayoutOf(const CliOptions& options, bool withTemplate = true) {
  const std::string_view lineEnd = lineEndOf(options);
  BatchLayout layout;
  layout.format = options.format;
  layout.lowerCase = options.lowerCase;
  layout.lineEnd = lineEnd;
  layout.binary = options.binary;
  if (withTemplate) layout.templated = templateLayoutOf(options, options.count);
  if (options.separator) layout.separator = withLineEnds(*options.separator, lineEnd);
  layout.wrap = options.wrap;
  if (options.wrap) {
    layout.prefix = readTextArgument(options.prefix, initialPrefixScript, "--prefix", lineEnd);
    layout.suffix = readTextArgument(options.suffix, initialSuffixScript, "--suffix", lineEnd);
  }
  layout.showVendor = options.showVendor;
  layout.showKind = options.showKind;
  layout.json = options.json;
  return layout;
}

PoolRequest poolRequestOf(const CliOptions& options) {
  return PoolRequest{options.vendor, options.ouis, options.blocks, options.local, options.slap};
}

std::string cliMessage(const RequestProblem& problem) {
  switch (problem.field) {
    case RequestField::vendor:
      return "--vendor: " + problem.message;
    case RequestField::shard:
      return "--shard: " + problem.message;
    case RequestField::count:
      break;
  }
  return problem.message;
}

// The pool indices of the addresses the --exclude files list.
std::vector<std::uint64_t> excludedIndices(const CliOptions& options, const AddressPool& pool) {
  std::vector<MacAddress> addresses;
  for (const std::string& name : options.excludeFiles) {
    const FileResult<std::string> read = readInputFile(pathFromUtf8(name));
    if (!read) throw Unmet{"--exclude: cannot read " + quotedText(name) + ": " + read.error().reason};
    auto parsed = parseAddressList(*read);
    if (const AddressListError* error = std::get_if<AddressListError>(&parsed)) {
      throw Unmet(escapedText(name) + ":" + std::to_string(error->line) + ": " + error->message);
    }
    const auto& listed = std::get<std::vector<MacAddress>>(parsed);
    addresses.insert(addresses.end(), listed.begin(), listed.end());
  }
  return poolIndicesOf(addresses, pool);
}

// Six bytes an address would scramble a terminal and mean nothing there.
void refuseBytesOnTerminal(const CliOptions& options, const RunStreams& streams) {
  if (options.binary && !options.outputFile && streams.interactive) {
    throw Misused{"--format binary: standard output is a terminal; send it to a file or a pipe (-o FILE, > FILE)"};
  }
}

std::unique_ptr<RandomSource> randomSourceOf(const CliOptions& options) {
  if (options.seed) return std::make_unique<SeededRandom>(*options.seed);
  return std::make_unique<SystemRandom>();
}

int generate(const CliOptions& options, RunStreams& streams) {
  RegistryChoice registry(options, streams);
  auto chosen = chooseSource(poolRequestOf(options), [&]() -> const Registry& { return registry.get(); });
  if (const RequestProblem* problem = std::get_if<RequestProblem>(&chosen)) throw Unmet{cliMessage(*problem)};
  const AddressSource& source = std::get<AddressSource>(chosen);
  std::vector<std::uint64_t> excluded = excludedIndices(options, source.pool());
  const std::unique_ptr<RandomSource> random = randomSourceOf(options);
  auto started = BatchDraw::start(source, std::move(excluded), options.count, !options.allowDuplicates,
                                  *random, options.shard);
  if (const RequestProblem* problem = std::get_if<RequestProblem>(&started))
    throw Unmet(cliMessage(*problem));
  BatchDraw& draw = std::get<BatchDraw>(started);
  BatchLayout layout = batchLayoutOf(options);
  refuseBytesOnTerminal(options, streams);

  Destination destination(options, streams.output);
  BatchPrinter printer(std::move(layout), destination.sink());
  draw.printNext(printer, options.count);
  destination.complete(printer.finish());
  return exitSuccess;
}

LookupLayout lookupLayoutOf(const CliOptions& options) {
  return LookupLayout{options.format, options.lowerCase, std::string(lineEndOf(options)), options.showKind};
}

// The answers so far go out before each read, which may wait for the program that waits for them;
// one flush per read rather than per line keeps a long piped input as fast.
class FlushedBeforeRead final : public InputStream {
 public:
  FlushedBeforeRead(InputStream& input, BufferedWriter& out) : input_(input), out_(out) {}
  FileResult<std::size_t> read(std::span<char> buffer) override {
    out_.flush();
    return input_.read(buffer);
  }

 private:
  InputStream& input_;
  BufferedWriter& out_;
};

// The lines of standard input, each answered before the next read; false after a line that is not
// an address. Memory stays the same however long the input: answers and messages go out as they come.
bool lookUpInputLines(const CliOptions& options, const Registry& registry, RunStreams& streams,
                      BufferedWriter& out) {
  const LookupLayout layout = lookupLayoutOf(options);
  FlushedBeforeRead input(streams.input, out);
  LineReader reader(input);
  bool allRead = true;
  std::string line;
  for (std::size_t number = 1; !out.stopped(); ++number) {
    const FileResult<LineStatus> status = reader.next(line);
    if (!status) {
      out.flush();
      throw Unmet{"cannot read standard input: " + status.error().reason};
    }
    if (*status == LineStatus::end) break;
    if (std::optional<std::string> error = lookUpLine(line, registry, layout, out)) {
      out.flush();  // the answers before it come first
      streams.reportError("standard input, line " + std::to_string(number) + ": " + *error);
      allRead = false;
    }
  }
  return allRead;
}

int lookUp(const CliOptions& options, RunStreams& streams) {
  RegistryChoice choice(options, streams);
  const Registry& registry = choice.get();
  Destination destination(options, streams.output);
  BufferedWriter out(destination.sink());
  bool allRead;
  if (options.lookupAddresses.empty()) {
    allRead = lookUpInputLines(options, registry, streams, out);
  } else {
    std::vector<std::string> errors;
    allRead = lookUpAddresses(options.lookupAddresses, registry, lookupLayoutOf(options), out, errors);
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
  RegistryChoice choice(options, streams);
  const Registry& registry = choice.get();
  Destination destination(options, streams.output);
  BufferedWriter out(destination.sink());
  if (listVendors(options.vendorFilter, registry, lookupLayoutOf(options), out) == 0) {
    throw Unmet{"--list-vendors: no assignment's organisation contains " + quotedText(options.vendorFilter)};
  }
  destination.complete(out.flush());
  return exitSuccess;
}

// "registry info", "changes" and "export": a text made whole, then written to standard output or
// the file of -o.
int printRegistryText(const CliOptions& options, RunStreams& streams,
                      std::optional<std::string> (*makeText)(const CliOptions&, RunStreams&)) {
  const std::optional<std::string> text = makeText(options, streams);
  if (!text) throw Unmet();
  Destination destination(options, streams.output);
  destination.complete(destination.sink().write(withLineEnds(*text, lineEndOf(options))));
  return exitSuccess;
}

int printPresets(const CliOptions& options, RunStreams& streams) {
  Destination destination(options, streams.output);
  destination.complete(destination.sink().write(withLineEnds(presetListing(), lineEndOf(options))));
  return exitSuccess;
}

int ledgerCommand(const CliOptions& options, RunStreams& streams) {
  if (options.binary && options.ledger.tagsFile) {
    throw Misused{"--format binary: --tags prints tag,address lines; leave one out"};
  }
  BatchLayout layout = batchLayoutOf(options, false);
  refuseBytesOnTerminal(options, streams);
  // A name that names each unit is written by the ledger's files, one per unit.
  CliOptions toDestination = options;
  if (options.outputFile && namesEachUnit(*options.outputFile)) toDestination.outputFile.reset();
  Destination destination(toDestination, streams.output);
  const Preset* preset = options.preset ? presetNamed(*options.preset) : nullptr;
  if (preset && preset->oneAddress && !(options.outputFile && namesEachUnit(*options.outputFile)) &&
      (options.ledger.tagsFile || options.ledger.count > 1)) {
    throw Misused{"--preset " + std::string(preset->name) +
                  ": one unit an output, as each would set the same node: give -o a name with {tag} or {n}"};
  }
  const UnitTemplateMaker makeTemplate = [&options](const TemplateContext& units) {
    return templateLayoutOf(options, 0, units);
  };
  const LedgerRun result = runLedger(options, layout, destination.sink(), streams, makeTemplate);
  if (result.exitCode != exitSuccess) return result.exitCode;
  std::optional<std::string> failure = result.filesFailure;
  if (!failure) failure = destination.completion(result.written);
  if (failure) {
    streams.reportError(*failure);
    if (!result.recorded) return exitFailure;
    streams.reportError(recordedBatchMessage(options, *result.recorded));
    return exitRecordedUnwritten;
  }
  return exitSuccess;
}

}  // namespace

int run(const CliOptions& options, RunStreams streams) {
  try {
    switch (options.command) {
      case Command::lookup:
        return lookUp(options, streams);
      case Command::listVendors:
        return listVendorPrefixes(options, streams);
      case Command::listPresets:
        return printPresets(options, streams);
      case Command::registryUpdate:
        return updateRegistryCopy(options, streams);
      case Command::registryInfo:
        return printRegistryText(options, streams, registryInfoText);
      case Command::registryChanges:
        return printRegistryText(options, streams, registryChangesText);
      case Command::registryExport:
        return printRegistryText(options, streams, registryExportText);
      case Command::ledger:
        return ledgerCommand(options, streams);
      case Command::check: {
        RegistryChoice choice(options, streams);
        return checkLists(options, choice.get(), streams);
      }
      case Command::generate:
        break;
    }
    return generate(options, streams);
  } catch (const Misused& misused) {
    streams.reportError(misused.what());
    return exitUsage;
  } catch (const Unmet& unmet) {
    if (*unmet.what() != '\0') streams.reportError(unmet.what());
  } catch (const SystemRandomFailure& failure) {
    streams.reportError(failure.what());
  }
  return exitFailure;
}

}  // namespace macbatch
