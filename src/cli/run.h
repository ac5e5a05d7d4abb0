#pragma once
// One run of the program: options in, bytes out.

#include <functional>
#include <string>

#include "cli/options.h"
#include "cli/output_writer.h"
#include "files/input_stream.h"

namespace macbatch {

struct RunStreams {
  ByteSink& output;    // standard output; -o sends the result to its file instead
  InputStream& input;  // read by --lookup without addresses
  // Each message, without the program's name, as it arises.
  std::function<void(const std::string& message)> reportError;
  // Standard output is a terminal: registry update redraws its progress.
  bool interactive = false;
  // The same as reportError, for what does not stop the run.
  std::function<void(const std::string& message)> reportWarning;
  // A line for the person at the terminal, on standard error as it is: check's summary.
  std::function<void(const std::string& line)> reportNote;
};

// Does what the options ask and returns the exit code. A request that cannot
// be met is found before anything is printed; a closed output pipe ends the
// run quietly with exitSuccess.
int run(const CliOptions& options, RunStreams streams);

}  // namespace macbatch
