#include "update/registry_folder.h"

#include <chrono>
#include <random>
#include <system_error>

#include "files/file_path.h"
#include "files/output_file.h"
#include "update/disk_sync.h"

namespace macbatch {
namespace {

std::filesystem::path withSuffix(const std::filesystem::path& folder, const char* suffix) {
  std::filesystem::path sibling = folder;
  sibling += suffix;
  return sibling;
}

// Through the one output-file unit, whose commit also puts the bytes on the disk.
std::optional<std::string> writeFile(const std::filesystem::path& path, const std::string& text) {
  FileResult<std::unique_ptr<OutputFile>> opened = OutputFile::open(path);
  if (!opened) return utf8FromPath(path) + ": cannot be written (" + opened.error().reason + ")";
  FileResult<void> written = (*opened)->write(text);
  if (written) written = (*opened)->commit();
  if (!written) return utf8FromPath(path) + ": cannot be written (" + written.error().reason + ")";
  return std::nullopt;
}

// What a killed update left beside the copy; a day old, it is no update still running.
void removeAbandonedStaging(const std::filesystem::path& folder) {
  const std::string prefix = utf8FromPath(folder.filename()) + ".new-";
  const auto abandoned = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder.parent_path(), error)) {
    const std::filesystem::path path = entry.path();
    if (!utf8FromPath(path.filename()).starts_with(prefix)) continue;
    std::error_code ignored;
    if (std::filesystem::last_write_time(path, ignored) < abandoned)
      std::filesystem::remove_all(path, ignored);
  }
}

}  // namespace

std::filesystem::path previousFolderOf(const std::filesystem::path& folder) {
  return withSuffix(folder, ".old");
}

std::optional<std::filesystem::path> existingCopyFolder(const std::filesystem::path& folder) {
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return folder;
  const std::filesystem::path previous = previousFolderOf(folder);
  if (std::filesystem::is_directory(previous, error)) return previous;
  return std::nullopt;
}

void recoverCopyFolder(const std::filesystem::path& folder) {
  std::error_code error;
  const std::filesystem::path previous = previousFolderOf(folder);
  if (std::filesystem::exists(folder, error)) {
    std::filesystem::remove_all(previous, error);
  } else if (std::filesystem::is_directory(previous, error)) {
    std::filesystem::rename(previous, folder, error);
  }
}

std::optional<std::string> replaceCopyFolder(const std::filesystem::path& folder,
                                             const std::vector<NamedText>& files) {
  recoverCopyFolder(folder);
  removeAbandonedStaging(folder);
  // A name of its own, so that two updates at once never write into each other's folder.
  const std::string suffix =
      ".new-" + std::to_string(std::random_device{}()) + std::to_string(std::random_device{}());
  const std::filesystem::path staging = withSuffix(folder, suffix.c_str());
  const std::filesystem::path previous = previousFolderOf(folder);
  std::error_code error;
  std::filesystem::create_directories(staging.parent_path(), error);
  if (!std::filesystem::create_directory(staging, error) || error) {
    return utf8FromPath(staging) + ": cannot be made (" + error.message() + ")";
  }
  for (const NamedText& file : files) {
    if (auto failure = writeFile(staging / file.name, file.text)) {
      std::filesystem::remove_all(staging, error);
      return failure;
    }
    if (file.modified) std::filesystem::last_write_time(staging / file.name, *file.modified, error);
  }
  syncToDisk(staging);
  const bool hadCopy = std::filesystem::exists(folder, error);
  if (hadCopy) {
    std::filesystem::rename(folder, previous, error);
    if (error) {
      std::filesystem::remove_all(staging, error);
      return utf8FromPath(folder) + ": cannot be moved aside (" + error.message() + ")";
    }
  }
  std::filesystem::rename(staging, folder, error);
  if (error) {
    const std::string cause = error.message();
    if (hadCopy) std::filesystem::rename(previous, folder, error);
    return utf8FromPath(staging) + ": cannot be renamed into place (" + cause + ")";
  }
  syncToDisk(folder.parent_path());
  std::filesystem::remove_all(previous, error);
  return std::nullopt;
}

}  // namespace macbatch
