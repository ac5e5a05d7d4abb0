#include "update/registry_folder.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <random>
#include <string_view>
#include <system_error>

#include "files/file_path.h"
#include "files/output_file.h"
#include "update/copy_files.h"
#include "update/disk_sync.h"

namespace macbatch {
namespace {

constexpr std::string_view pointerName = "current";
constexpr std::string_view editionPrefix = "edition-";
// What a copy made before editions holds in the copy folder itself.
constexpr std::array<std::string_view, 5> flatCopyNames = {"oui.csv", "mam.csv", "oui36.csv", "iab.csv",
                                                          "validators.txt"};

std::filesystem::path withSuffix(const std::filesystem::path& folder, std::string_view suffix) {
  std::filesystem::path sibling = folder;
  sibling += std::string(suffix);
  return sibling;
}

bool isThere(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

bool isEditionName(std::string_view name) {
  return name.starts_with(editionPrefix) && name.size() > editionPrefix.size() &&
         std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-';
         });
}

constexpr std::size_t stampDigits = 16;

std::string hexDigits(std::uint64_t value, std::size_t count) {
  constexpr std::string_view digits = "0123456789abcdef";
  std::string text(count, '0');
  for (std::size_t at = count; at-- > 0; value >>= 4) text[at] = digits[value & 0xF];
  return text;
}

std::string stampOf(std::chrono::system_clock::time_point time) {
  const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
  return hexDigits(static_cast<std::uint64_t>(since), stampDigits);
}

// When it was begun, then a random part: "edition-<stamp>-<random>". The stamps order the editions
// without the file system's times, which not every system keeps for folders.
std::string newEditionName() {
  std::random_device device;
  return std::string(editionPrefix) + stampOf(std::chrono::system_clock::now()) + "-" +
         hexDigits((std::uint64_t{device()} << 32) | device(), 16);
}

// The stamp of an edition's name; empty for a name without one.
std::string_view editionStamp(std::string_view name) {
  if (name.size() < editionPrefix.size() + stampDigits + 1 || name[editionPrefix.size() + stampDigits] != '-')
    return {};
  return name.substr(editionPrefix.size(), stampDigits);
}

// Through the one output-file unit, whose commit also puts the bytes on the disk.
std::string writeFile(const std::filesystem::path& path, const std::string& text) {
  FileResult<std::unique_ptr<OutputFile>> opened = OutputFile::open(path);
  if (!opened) return shownPath(path) + ": cannot be written (" + opened.error().reason + ")";
  FileResult<void> written = (*opened)->write(text);
  if (written) written = (*opened)->commit();
  if (!written) return shownPath(path) + ": cannot be written (" + written.error().reason + ")";
  return {};
}

// File by file, without recursion: an edition holds files only, and a file another process holds
// open on Windows is left for the next update rather than waited for.
void removeEdition(const std::filesystem::path& edition) {
  std::error_code error;
  // A link named like an edition goes, never what it leads to: it may lead anywhere, and an update
  // may run as root.
  if (std::filesystem::symlink_status(edition, error).type() != std::filesystem::file_type::directory) {
    std::filesystem::remove(edition, error);
    return;
  }
  for (const auto& entry : std::filesystem::directory_iterator(edition, error)) {
    std::error_code ignored;
    std::filesystem::remove(entry.path(), ignored);
  }
  std::filesystem::remove(edition, error);
}

// The editions begun before the one just replaced, a killed update's unfinished one among them.
// Only those: an update that does not share the lock (a copy folder that two users reach through
// links) may still be writing a newer one.
void removeOldEditions(const std::filesystem::path& folder, const std::filesystem::path& inUse,
                       const std::optional<std::filesystem::path>& replaced) {
  const bool replacedEdition = replaced && *replaced != folder;
  const std::string before =
      replacedEdition ? std::string(editionStamp(utf8FromPath(replaced->filename())))
                      : stampOf(std::chrono::system_clock::now() - std::chrono::hours(1));
  std::error_code error;
  std::vector<std::filesystem::path> old;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::filesystem::path path = entry.path();
    const std::string name = utf8FromPath(path.filename());
    if (!isEditionName(name) || path == inUse || path == replaced) continue;
    const std::string_view stamp = editionStamp(name);
    if (stamp.empty() || stamp < before) old.push_back(path);
  }
  for (const std::filesystem::path& path : old) removeEdition(path);
  if (replaced != folder) {
    for (const std::string_view name : flatCopyNames) std::filesystem::remove(folder / name, error);
  }
}

// What an update of an earlier version, killed, left beside the copy; a day old, it is no update
// still running (those took no lock).
void removeAbandonedStaging(const std::filesystem::path& folder) {
  const std::string prefix = utf8FromPath(folder.filename()) + ".new-";
  const auto abandoned = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder.parent_path(), error)) {
    const std::filesystem::path path = entry.path();
    if (!utf8FromPath(path.filename()).starts_with(prefix)) continue;
    std::error_code ignored;
    if (std::filesystem::last_write_time(path, ignored) < abandoned) std::filesystem::remove_all(path, ignored);
  }
}

std::variant<std::filesystem::path, std::string> writeEdition(const std::filesystem::path& edition,
                                                              const std::vector<NamedText>& files) {
  for (const NamedText& file : files) {
    if (std::string failure = writeFile(edition / file.name, file.text); !failure.empty()) return failure;
    std::error_code ignored;
    if (file.modified) std::filesystem::last_write_time(edition / file.name, *file.modified, ignored);
  }
  syncToDisk(edition);
  return edition;
}

std::string switchPointer(const std::filesystem::path& folder, const std::filesystem::path& edition) {
  const std::filesystem::path pointer = folder / pointerName;
  const std::filesystem::path staged = withSuffix(pointer, ".new");
  std::error_code ignored;
  std::filesystem::remove(staged, ignored);
  if (std::string failure = writeFile(staged, utf8FromPath(edition.filename()) + "\n"); !failure.empty())
    return failure;
  if (std::string cause = copy_files::renameOver(staged, pointer); !cause.empty()) {
    std::filesystem::remove(staged, ignored);
    return shownPath(pointer) + ": cannot be replaced (" + cause + ")";
  }
  syncToDisk(folder);
  return {};
}

}  // namespace

std::variant<std::optional<std::filesystem::path>, std::string> currentEdition(
    const std::filesystem::path& folder) {
  const std::filesystem::path pointer = folder / pointerName;
  if (!isThere(pointer)) {
    if (isThere(folder / flatCopyNames[0])) return std::optional(folder);
    const std::filesystem::path previous = withSuffix(folder, ".old");
    std::error_code error;
    if (!isThere(folder) && std::filesystem::is_directory(previous, error)) return std::optional(previous);
    return std::optional<std::filesystem::path>();
  }
  constexpr std::size_t longestPointer = 256;
  auto opened = copy_files::openRegularFile(pointer);
  if (auto* reason = std::get_if<std::string>(&opened)) return shownPath(pointer) + ": " + *reason;
  auto read = std::get<std::unique_ptr<copy_files::OpenFile>>(opened)->readAll(longestPointer);
  if (auto* reason = std::get_if<std::string>(&read)) return shownPath(pointer) + ": " + *reason;
  std::string name = std::move(std::get<copy_files::FileText>(read).text);
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  if (!isEditionName(name)) return shownPath(pointer) + ": names no edition";
  return std::optional(folder / name);
}

void recoverCopyFolder(const std::filesystem::path& folder) {
  std::error_code error;
  const std::filesystem::path previous = withSuffix(folder, ".old");
  if (!std::filesystem::is_directory(previous, error)) return;
  if (isThere(folder)) {
    std::filesystem::remove_all(previous, error);
  } else {
    std::filesystem::rename(previous, folder, error);
  }
}

std::variant<std::filesystem::path, std::string> addEdition(const std::filesystem::path& folder,
                                                            const std::vector<NamedText>& files) {
  removeAbandonedStaging(folder);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return shownPath(folder) + ": cannot be made (" + error.message() + ")";
  const auto current = currentEdition(folder);
  const auto* replaced = std::get_if<std::optional<std::filesystem::path>>(&current);
  const std::filesystem::path edition = folder / newEditionName();
  if (!std::filesystem::create_directory(edition, error) || error)
    return shownPath(edition) + ": cannot be made (" + (error ? error.message() : "it exists") + ")";
  auto written = writeEdition(edition, files);
  std::string failure = std::holds_alternative<std::string>(written) ? std::get<std::string>(written)
                                                                      : switchPointer(folder, edition);
  if (!failure.empty()) {
    removeEdition(edition);
    return failure;
  }
  removeOldEditions(folder, edition, replaced ? *replaced : std::nullopt);
  return edition;
}

std::string recordCheck(const std::filesystem::path& folder, const std::string& timestamp) {
  return writeFile(folder / checkedFileName, timestamp + "\n");
}

}  // namespace macbatch
