// macbatch-cli: reads the command line, runs it, prints what it gives.

#include <memory>
#include <new>
#include <string>
#include <variant>
#include <vector>

#include "batch/batch_layout.h"
#include "cli/options.h"
#include "cli/run.h"
#include "cli/standard_streams.h"
#include "core/quoted_text.h"

namespace {

constexpr std::string_view errorLead = "macbatch-cli: error: ";

// Help, version and messages end their lines as the platform's batches do: CR LF on Windows.
class PlatformLines final : public macbatch::ByteSink {
 public:
  explicit PlatformLines(macbatch::ByteSink& sink) : sink_(sink) {}
  macbatch::WriteStatus write(std::string_view text) override {
    const std::string_view lineEnd = macbatch::platformLineEnd();
    return lineEnd == "\n" ? sink_.write(text) : sink_.write(macbatch::withLineEnds(text, lineEnd));
  }
  std::string failure() const override { return sink_.failure(); }

 private:
  macbatch::ByteSink& sink_;
};

int runCommandLine(int argc, char** argv, macbatch::ByteSink& output, macbatch::ByteSink& error) {
  using namespace macbatch;
  const std::variant<CliOptions, EarlyExit> parsed = parseOptions(commandLineArguments(argc, argv));
  if (const EarlyExit* early = std::get_if<EarlyExit>(&parsed)) {
    // --help into a closed pipe is no error; into a full disk it is.
    if (PlatformLines(output).write(early->standardOutput) == WriteStatus::failed) {
      error.write(std::string(errorLead) + "write error: " + output.failure() + "\n");
      return exitFailure;
    }
    error.write(early->standardError);
    return early->exitCode;
  }
  const std::unique_ptr<InputStream> input = standardInput();
  return run(
      std::get<CliOptions>(parsed),
      RunStreams{
          output, *input,
          [&error](const std::string& message) { error.write(std::string(errorLead) + message + "\n"); },
          standardOutputIsTerminal(),
          [&error](const std::string& message) { error.write("macbatch-cli: warning: " + message + "\n"); },
          [&error](const std::string& line) { error.write(line + "\n"); }});
}

}  // namespace

int main(int argc, char** argv) {
  using namespace macbatch;
  prepareStandardStreams();
  const std::unique_ptr<ByteSink> output = standardOutputSink();
  const std::unique_ptr<ByteSink> standardError = standardErrorSink();
  PlatformLines error(*standardError);
  try {
    return runCommandLine(argc, argv, *output, error);
  } catch (const std::bad_alloc&) {
    // Whatever was being written has been unwound: an output file's temporary is gone.
    error.write(std::string(errorLead) + "not enough memory\n");
  } catch (const std::exception& unexpected) {
    // A fault no layer turned into its own message: named, never an abort.
    error.write(std::string(errorLead) + escapedText(unexpected.what()) + "\n");
  } catch (...) {
    error.write(std::string(errorLead) + "an unexpected failure\n");
  }
  return exitFailure;
}
