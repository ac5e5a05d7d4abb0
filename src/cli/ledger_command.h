#pragma once
// The `ledger` subcommands: open the ledger the options name, call it, print what it gives.

#include <cstdint>
#include <optional>
#include <string>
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
  WriteStatus written = WriteStatus::ok;  // of the output, when it was printed
  std::optional<RecordedBatch> recorded;  // an allocation committed before its output was written
};

// Allocated units are printed to `output` only once they are committed; a request that cannot be
// met records nothing and says why through `streams`.
LedgerRun runLedger(const CliOptions& options, const BatchLayout& layout, ByteSink& output,
                    RunStreams& streams);

// For an output that failed after the allocation committed: the batch is used up all the same, and
// these are the commands that list it and give it back.
std::string recordedBatchMessage(const CliOptions& options, const RecordedBatch& batch);

}  // namespace macbatch
