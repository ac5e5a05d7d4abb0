#pragma once
// The system calls behind the registry copies, one implementation per platform: files read only when
// they are regular files (a pipe or a device named like a registry file would hang a lookup or
// fill the memory), the pointer to the edition in use switched by one rename, and the lock that
// lets one update at a time change a copy.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>

namespace macbatch::copy_files {

struct FileStamp {
  std::uint64_t size;
  std::filesystem::file_time_type modified;
};

struct FileText {
  std::string text;
  std::filesystem::file_time_type modified;
};

// A file opened for reading; a reader opens every file of an edition before it reads any, so that
// an update that removes the edition afterwards cannot take one of them away.
class OpenFile {
 public:
  virtual ~OpenFile() = default;
  // Its size and date, without reading it.
  virtual std::variant<FileStamp, std::string> stamp() = 0;
  // All of the file, or why not: more than `limit` bytes is refused.
  virtual std::variant<FileText, std::string> readAll(std::size_t limit) = 0;
};

// The file at `path`, links followed, when it is a regular file; else why not. Never waits for a
// writer, as opening a pipe would.
std::variant<std::unique_ptr<OpenFile>, std::string> openRegularFile(const std::filesystem::path& path);

// Puts the file `replacement` at `target` with one rename that readers never see half done; on
// Windows, tried again for a while as a reader holding `target` open refuses it. Empty on success.
std::string renameOver(const std::filesystem::path& replacement, const std::filesystem::path& target);

// Held while an update changes a copy; released when destroyed, or when the process ends however.
class UpdateLock {
 public:
  virtual ~UpdateLock() = default;
};

// Takes the lock on the file `path` (made if missing), calling `waiting` once first if another
// process holds it, then waiting for it.
std::variant<std::unique_ptr<UpdateLock>, std::string> takeUpdateLock(const std::filesystem::path& path,
                                                                      const std::function<void()>& waiting);

// Why a file past `limit` bytes is refused: a registry file, an index or a pointer that large is
// no copy this program wrote.
inline std::string tooLargeReason(std::size_t limit) {
  constexpr std::size_t mebibyte = 1024 * 1024;
  const std::string size =
      limit >= mebibyte ? std::to_string(limit / mebibyte) + " MiB" : std::to_string(limit) + " bytes";
  return "is larger than " + size + ", far more than such a file holds";
}

}  // namespace macbatch::copy_files
