#pragma once
// `check`: the lists given (or standard input) through the check layer, the ledger's answers filled
// in from the ledger layer.

#include "cli/options.h"
#include "cli/run.h"
#include "core/registry.h"

namespace macbatch {

// The exit status; messages have gone to streams.reportError.
int checkLists(const CliOptions& options, const Registry& registry, RunStreams& streams);

}  // namespace macbatch
