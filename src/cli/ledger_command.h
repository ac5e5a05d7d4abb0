#pragma once
// The `ledger` subcommands: open the ledger the options name, call it, print what it gives.

#include <string>
#include <vector>

#include "batch/batch_layout.h"
#include "batch/byte_sink.h"
#include "cli/options.h"

namespace macbatch {

struct LedgerRun {
  int exitCode = exitFailure;
  WriteStatus written = WriteStatus::ok;  // of the output, when it was printed
};

// Allocated units are printed only once they are committed; a request that cannot be met records
// nothing and says why in `errors`.
LedgerRun runLedger(const CliOptions& options, const BatchLayout& layout, ByteSink& output,
                    std::vector<std::string>& errors, std::vector<std::string>& warnings);

}  // namespace macbatch
