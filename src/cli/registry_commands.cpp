#include "cli/registry_commands.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <variant>

#include "core/quoted_text.h"
#include "files/file_path.h"
#include "update/fetch.h"
#include "update/registry_update.h"

namespace macbatch {
namespace {

std::string bytesText(double bytes) {
  char text[32];
  if (bytes < 1000) {
    std::snprintf(text, sizeof text, "%.0f B", bytes);
  } else if (bytes < 1000 * 1000) {
    std::snprintf(text, sizeof text, "%.1f kB", bytes / 1000);
  } else {
    std::snprintf(text, sizeof text, "%.1f MB", bytes / (1000 * 1000));
  }
  return text;
}

// On a terminal each file's line is redrawn as bytes arrive; elsewhere each file gets one line when
// it is done.
class ProgressLines final : public UpdateObserver {
 public:
  ProgressLines(ByteSink& out, bool terminal) : out_(out), terminal_(terminal) {}

  void starting(std::string_view, std::string_view) override {
    started_ = Clock::now();
    drawn_ = {};
  }

  void progressed(std::string_view file, const FetchProgress& progress) override {
    if (!terminal_) return;
    const Clock::time_point now = Clock::now();
    if (now - drawn_ < std::chrono::milliseconds(100)) return;
    drawn_ = now;
    const double seconds = std::chrono::duration<double>(now - started_).count();
    std::string line = "\r";
    line.append(file).append(": ").append(bytesText(static_cast<double>(progress.received)));
    if (progress.total) line += " of " + bytesText(static_cast<double>(*progress.total));
    if (seconds > 0) line += ", " + bytesText(static_cast<double>(progress.received) / seconds) + "/s";
    out_.write(line + "\x1b[K");
  }

  void retrying(std::string_view file, std::string_view why, std::chrono::seconds wait) override {
    endLine();
    out_.write(std::string(file) + ": " + std::string(why) + "; trying again in " +
               std::to_string(wait.count()) + " s\n");
  }

  void finished(const FileOutcome& outcome) override {
    endLine();
    std::string line = std::string(outcome.file) + ": ";
    line += outcome.unchanged ? "unchanged" : bytesText(static_cast<double>(outcome.bytes));
    out_.write(line + ", " + std::to_string(outcome.rows) + " assignments\n");
  }

  void waiting() override { out_.write("Waiting for another update of this registry copy to end\n"); }

  void endLine() {
    if (terminal_) out_.write("\r\x1b[K");
  }

 private:
  using Clock = std::chrono::steady_clock;
  ByteSink& out_;
  bool terminal_;
  Clock::time_point started_;
  Clock::time_point drawn_;
};

void warnInto(RunStreams& streams, const std::string& line) { streams.reportWarning(line); }

// The scheme of an address ("HTTP://" is "http"), or empty for a folder. One letter before ":" is a
// Windows drive, not a scheme.
std::string schemeOf(std::string_view from) {
  const std::size_t end = from.find("://");
  if (end == std::string_view::npos || end < 2) return {};
  std::string scheme;
  for (const char c : from.substr(0, end)) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!letter && !(other && !scheme.empty())) return {};
    scheme += static_cast<char>(letter ? (c | 0x20) : c);
  }
  return scheme;
}

}  // namespace

std::optional<ChosenCopy> copyInUse(const CliOptions& options, RunStreams& streams) {
  if (options.registryDirectory) {
    const std::filesystem::path folder = pathFromUtf8(*options.registryDirectory);
    auto loaded = readCopy(folder);
    if (const std::string* error = std::get_if<std::string>(&loaded)) {
      streams.reportError("--registry: " + *error);
      return std::nullopt;
    }
    ReadCopy& copy = std::get<ReadCopy>(loaded);
    return ChosenCopy{CopyKind::given, folder, std::move(copy.registry), std::move(copy.dates)};
  }
  return chooseCopy(platformCopyPlaces(), [&](const std::string& line) { warnInto(streams, line); });
}

int updateRegistryCopy(const CliOptions& options, RunStreams& streams) {
  const CopyPlaces places = platformCopyPlaces();
  if (!places.updated) {
    streams.reportError("registry update: no user data folder (set XDG_DATA_HOME or HOME)");
    return exitFailure;
  }
  const ChosenCopy replaced = chooseCopy(places, [&](const std::string& line) { warnInto(streams, line); });

  UpdateSettings settings;
  settings.target = *places.updated;
  settings.force = options.force;
  settings.wait = [](std::chrono::seconds wait) { std::this_thread::sleep_for(wait); };
  if (options.updateFrom) {
    const std::string& from = *options.updateFrom;
    const std::string scheme = schemeOf(from);
    if (scheme == "http" || scheme == "https") {
      settings.source.mirror = from;
    } else if (!scheme.empty()) {
      streams.reportError("registry update: --from " + quotedText(from) +
                          ": only http and https addresses, or a folder, are sources");
      return exitUsage;
    } else {
      settings.source.folder = pathFromUtf8(from);
    }
  }
  const std::unique_ptr<Fetcher> fetcher = makeSystemFetcher({macbatchUserAgent()});
  ProgressLines progress(streams.output, streams.interactive);
  auto result = updateRegistry(settings, replaced.registry, fetcher.get(), progress);
  if (auto* error = std::get_if<std::string>(&result)) {
    progress.endLine();
    // The update's words may quote the server and the address given: shown escaped.
    streams.reportError("registry update: " + escapedText(*error) + "; the copy in use stays");
    return exitFailure;
  }
  const std::string where = shownPath(settings.target);
  const WriteStatus reported = streams.output.write(std::get<UpdateResult>(result).upToDate
                                                        ? "The registry in " + where + " is up to date\n"
                                                        : "Updated the registry in " + where + "\n");
  if (reported == WriteStatus::failed) {
    streams.reportError("registry update: the copy was brought up to date, but its report cannot be written: " +
                        streams.output.failure());
    return exitFailure;
  }
  return exitSuccess;
}

std::optional<std::string> registryInfoText(const CliOptions& options, RunStreams& streams) {
  const std::optional<ChosenCopy> copy = copyInUse(options, streams);
  if (!copy) return std::nullopt;
  std::string text = "copy: " + std::string(copyKindName(copy->kind)) + "\n";
  text += "folder: " +
          (copy->folder ? shownPath(*copy->folder) : std::string("(compiled into the program)")) + "\n";
  for (const CopyFileInfo& file : describeCopy(*copy)) {
    char line[128];
    std::snprintf(line, sizeof line, "%-10s %-10s %7zu assignments\n", std::string(file.file).c_str(),
                  file.date.c_str(), file.rows);
    text += line;
  }
  return text;
}

}  // namespace macbatch
