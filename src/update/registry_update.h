#pragma once
// Bringing the user's registry copy up to date: the files come from the IEEE, a mirror or a local
// folder; all are checked before the copy in use is replaced, all at once.
//
// The CID list is fetched and checked as the four others are, and its failure fails the update,
// unless the copy in use has no CID list (the built-in copy and Debian's have none): then the
// update goes on without one, the observer is told why, and the new copy has none either.

#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/registry.h"
#include "update/fetch.h"
#include "update/registry_changes.h"
#include "update/registry_files.h"

namespace macbatch {

struct UpdateSource {
  // Neither: the IEEE's own addresses.
  std::optional<std::string> mirror;            // holds URL/oui.csv and the others
  std::optional<std::filesystem::path> folder;  // holds oui.csv and the others
};

struct UpdateSettings {
  std::filesystem::path target;  // the user's registry folder
  UpdateSource source;
  bool force = false;  // take a file with far fewer rows than the copy in use
  int attempts = 3;    // for an answer of 429 or 5xx
  std::chrono::seconds firstWait{5};
  std::function<void(std::chrono::seconds)> wait;  // sleeps; tests only count
};

struct FileOutcome {
  std::string_view file;
  bool unchanged = false;
  bool skipped = false;  // a CID list not had, where the copy in use has none
  std::size_t bytes = 0;
  std::size_t rows = 0;
};

struct UpdateResult {
  bool upToDate = false;  // nothing changed, the copy in use stays
  std::array<FileOutcome, registryFiles.size()> files;
  // The new copy against the copy in use: kept in the new edition; empty when up to date.
  std::vector<RegistryChange> changes;
};

class UpdateObserver {
 public:
  virtual ~UpdateObserver() = default;
  virtual void starting(std::string_view /*file*/, std::string_view /*from*/) {}
  virtual void progressed(std::string_view /*file*/, const FetchProgress& /*progress*/) {}
  virtual void retrying(std::string_view /*file*/, std::string_view /*why*/, std::chrono::seconds /*wait*/) {}
  virtual void finished(const FileOutcome& /*outcome*/) {}
  // The CID list cannot be had, and the update goes on without it (see above).
  virtual void skipped(std::string_view /*file*/, std::string_view /*why*/) {}
  // Another update of the same copy is running; this one waits for it to end.
  virtual void waiting() {}
};

// `inUse` is the copy that lookups use now, the measure of the 90 % check and of the changes. `fetcher` may be null
// when the source is a folder. One update at a time changes a copy: the others wait on the lock file
// "<target>.lock" beside it, then find the copy as the first left it. The error names the file and
// the cause; the copy in use then stays.
std::variant<UpdateResult, std::string> updateRegistry(const UpdateSettings& settings, const Registry& inUse,
                                                       Fetcher* fetcher, UpdateObserver& observer);

// An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT"), as a file time; nullopt for another form.
std::optional<std::filesystem::file_time_type> parseHttpDate(std::string_view text);

// How long to wait before the next attempt: growing from `firstWait`, never shorter than the
// server's Retry-After (seconds or an HTTP date), never longer than a few minutes.
std::chrono::seconds retryWait(int attempt, std::chrono::seconds firstWait, std::string_view retryAfter);

}  // namespace macbatch
