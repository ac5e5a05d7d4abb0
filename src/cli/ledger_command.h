#pragma once
// The `ledger` subcommands: open the ledger the options name, call it, print what it gives.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_layout.h"
#include "batch/byte_sink.h"
#include "cli/options.h"
#include "cli/run.h"

namespace macbatch {

struct RecordedBatch {
  std::int64_t id = 0;
  std::size_t units = 0;
};

struct LedgerRun {
  int exitCode = exitFailure;
  WriteStatus written = WriteStatus::ok;     // of the output, when it was printed
  std::optional<std::string> filesFailure;   // why the files of -o NAME-per-unit were not written
  std::optional<RecordedBatch> recorded;     // an allocation committed before its output was written
};

// --template or --preset compiled for what a ledger's units offer ({mac1} …, {tag}); none when
// neither was given. A problem is a usage error, which it throws.
using UnitTemplateMaker = std::function<std::optional<TemplateLayout>(const TemplateContext& units)>;

// Allocated units are printed to `output` only once they are committed; a request that cannot be
// met records nothing and says why through `streams`. With -o naming each unit ({tag}, {n}), each
// unit goes to a file of its own instead, all or none, and `output` gets nothing.
LedgerRun runLedger(const CliOptions& options, const BatchLayout& layout, ByteSink& output,
                    RunStreams& streams, const UnitTemplateMaker& makeTemplate);

// Whether -o's name names each unit: it holds a field {tag}, {n} or {mac} ({mac1} …), with or
// without a spec; it is then a template, a literal brace written {{ or }}.
bool namesEachUnit(std::string_view name);

// For an output that failed after the allocation committed: the batch is used up all the same, and
// these are the commands that list it and give it back.
std::string recordedBatchMessage(const CliOptions& options, const RecordedBatch& batch);

}  // namespace macbatch
