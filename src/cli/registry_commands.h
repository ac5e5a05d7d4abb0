#pragma once
// The registry copy lookups use, and the "registry" commands (update, info, changes, export): the
// update layer does the work, these print it.

#include "cli/options.h"
#include "cli/run.h"
#include "update/registry_copies.h"

namespace macbatch {

// --registry DIR, else the copy the update layer chooses; a copy passed over because it cannot be
// read becomes a warning. An unreadable --registry DIR gives nullopt and an error.
std::optional<ChosenCopy> copyInUse(const CliOptions& options, RunStreams& streams);

int updateRegistryCopy(const CliOptions& options, RunStreams& streams);
// What "registry info", "registry changes" and "registry export" print; none after an error, which
// has been reported.
std::optional<std::string> registryInfoText(const CliOptions& options, RunStreams& streams);
std::optional<std::string> registryChangesText(const CliOptions& options, RunStreams& streams);
std::optional<std::string> registryExportText(const CliOptions& options, RunStreams& streams);

}  // namespace macbatch
