#include "cli/registry_commands.h"

#include <array>
#include <chrono>
#include <functional>
#include <cstdio>
#include <string>
#include <thread>
#include <variant>

#include "batch/json_text.h"
#include "core/quoted_text.h"
#include "files/file_path.h"
#include "update/fetch.h"
#include "update/registry_changes.h"
#include "update/registry_export.h"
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
  ProgressLines(ByteSink& out, bool terminal, std::function<void(const std::string&)> warn)
      : out_(out), terminal_(terminal), warn_(std::move(warn)) {}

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

  void skipped(std::string_view, std::string_view why) override {
    endLine();
    warn_(std::string(why) + "; the copy in use has no CID list, so the update goes on without one");
  }

  void endLine() {
    if (terminal_) out_.write("\r\x1b[K");
  }

 private:
  using Clock = std::chrono::steady_clock;
  ByteSink& out_;
  bool terminal_;
  std::function<void(const std::string&)> warn_;
  Clock::time_point started_;
  Clock::time_point drawn_;
};

void warnInto(RunStreams& streams, const std::string& line) { streams.reportWarning(line); }

// A file of the copy is stored text: printed escaped, so that one changed by hand cannot move the
// cursor or forge a line.
std::string shownStored(const std::string& text, std::string_view otherwise) {
  return text.empty() ? std::string(otherwise) : escapedText(text);
}

// A line per registry that changed: "MA-L: 12 new, 3 withdrawn, 1 renamed".
std::string changeSummary(const std::vector<RegistryChange>& changes) {
  const std::array<ChangeCounts, 5> counts = countChanges(changes);
  std::string text;
  for (std::size_t kind = 0; kind < counts.size(); ++kind) {
    const ChangeCounts& count = counts[kind];
    if (count.added + count.withdrawn + count.renamed == 0) continue;
    text += std::string(registryName(static_cast<RegistryKind>(kind))) + ": " + std::to_string(count.added) +
            " new, " + std::to_string(count.withdrawn) + " withdrawn, " + std::to_string(count.renamed) +
            " renamed\n";
  }
  return text;
}

std::string changesJson(const std::vector<RegistryChange>& changes, const std::string& updated) {
  std::string out = "{\"updated\":";
  appendJsonString(out, updated);
  out += ",\"changes\":[";
  for (std::size_t at = 0; at < changes.size(); ++at) {
    const RegistryChange& change = changes[at];
    out += at == 0 ? "\n" : ",\n";
    out += "{\"registry\":";
    appendJsonString(out, registryName(change.registry));
    out += ",\"change\":";
    appendJsonString(out, changeKindName(change.kind));
    out += ",\"block\":";
    appendJsonString(out, changedBlock(change));
    out += ",\"organisation\":";
    appendJsonString(out, change.organisation);
    if (change.kind == ChangeKind::renamed) {
      out += ",\"previous\":";
      appendJsonString(out, change.previous);
    }
    out += "}";
  }
  return out + (changes.empty() ? "]}\n" : "\n]}\n");
}

std::string changesLines(const std::vector<RegistryChange>& changes) {
  std::string out;
  for (const RegistryChange& change : changes) {
    out += std::string(registryName(change.registry)) + "\t" + std::string(changeKindName(change.kind)) + "\t" +
           changedBlock(change) + "\t" + shownStored(change.organisation, "");
    if (change.kind == ChangeKind::renamed) {
      out += '\t';  // not "\t" + ...: GCC 12 at -O3 takes that for an overlapping copy (-Wrestrict)
      out += shownStored(change.previous, "");
    }
    out += "\n";
  }
  return out;
}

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
  // The update's words may quote the server and the address given: shown escaped.
  ProgressLines progress(streams.output, streams.interactive,
                         [&](const std::string& line) { warnInto(streams, "registry update: " + escapedText(line)); });
  auto result = updateRegistry(settings, replaced.registry, fetcher.get(), progress);
  if (auto* error = std::get_if<std::string>(&result)) {
    progress.endLine();
    // The update's words may quote the server and the address given: shown escaped.
    streams.reportError("registry update: " + escapedText(*error) + "; the copy in use stays");
    return exitFailure;
  }
  const std::string where = shownPath(settings.target);
  const UpdateResult& done = std::get<UpdateResult>(result);
  const WriteStatus reported = streams.output.write(
      (done.upToDate ? "The registry in " + where + " is up to date\n" : "Updated the registry in " + where + "\n") +
      changeSummary(done.changes));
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
    if (file.present) {
      std::snprintf(line, sizeof line, "%-10s %-10s %7zu assignments\n", std::string(file.file).c_str(),
                    file.date.c_str(), file.rows);
    } else {
      std::snprintf(line, sizeof line, "%-10s none: this copy has no CID list\n", std::string(file.file).c_str());
    }
    text += line;
  }
  const CopyHistory history = copy->folder ? copyHistory(*copy->folder) : CopyHistory{};
  text += "last update: " + shownStored(history.lastUpdate, "none recorded") + "\n";
  text += "last check: " + shownStored(history.lastCheck, "none recorded") + "\n";
  return text;
}

std::optional<std::string> registryChangesText(const CliOptions& options, RunStreams& streams) {
  const std::optional<ChosenCopy> copy = copyInUse(options, streams);
  if (!copy) return std::nullopt;
  const std::string none = "registry changes: the " + std::string(copyKindName(copy->kind)) +
                           " registry copy was made by no update that kept its changes";
  if (!copy->folder) {
    streams.reportError(none);
    return std::nullopt;
  }
  auto kept = copyChanges(*copy->folder);
  if (const std::string* error = std::get_if<std::string>(&kept)) {
    streams.reportError("registry changes: " + escapedText(*error));
    return std::nullopt;
  }
  const auto& changes = std::get<std::optional<std::vector<RegistryChange>>>(kept);
  if (!changes) {
    streams.reportError(none);
    return std::nullopt;
  }
  return options.json ? changesJson(*changes, copyHistory(*copy->folder).lastUpdate) : changesLines(*changes);
}

std::optional<std::string> registryExportText(const CliOptions& options, RunStreams& streams) {
  const std::optional<ChosenCopy> copy = copyInUse(options, streams);
  if (!copy) return std::nullopt;
  if (options.exportFormat != ExportFormat::csv || !copy->folder) return exportRegistry(copy->registry, options.exportFormat);
  // The postal addresses are in the copy's files only: read again for the CSV.
  auto addresses = readPostalAddresses(*copy->folder);
  if (const std::string* error = std::get_if<std::string>(&addresses)) {
    streams.reportError("registry export: " + escapedText(*error));
    return std::nullopt;
  }
  return exportRegistry(copy->registry, options.exportFormat, &std::get<PostalAddresses>(addresses));
}

}  // namespace macbatch
