#pragma once
// The system calls behind OutputFile, one implementation per platform.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "files/file_result.h"

namespace macbatch::file_calls {

enum class TargetKind {
  missing,  // nothing stands at the name: a new regular file
  regular,
  folder,
  other,  // pipe, device, socket, a descriptor of the process: written directly
};

struct Target {
  std::filesystem::path path;  // symbolic links followed
  TargetKind kind;
};

// What stands at `name`, links followed.
FileResult<Target> examine(const std::filesystem::path& name);

// An open file; closed by the destructor if close() was not called.
class NativeFile {
 public:
  explicit NativeFile(std::intptr_t handle) : handle_(handle) {}
  ~NativeFile();
  NativeFile(const NativeFile&) = delete;
  NativeFile& operator=(const NativeFile&) = delete;

  // Every byte written, or why not.
  FileResult<void> write(std::string_view bytes);
  // Flushes the file to the disk.
  FileResult<void> sync();
  FileResult<void> close();

 private:
  std::intptr_t handle_;
  bool open_ = true;
};

// The target opened for writing as it is (not a regular file).
FileResult<std::unique_ptr<NativeFile>> openDirect(const Target& target);

struct TemporaryFile {
  std::unique_ptr<NativeFile> file;
  std::filesystem::path name;
};

// A new file beside the target with the target's permissions (see OutputFile), registered to be
// removed should the process be ended by a signal.
FileResult<TemporaryFile> createTemporary(const Target& target);

// Puts the closed temporary file in the target's place (keeping, on Windows, the target's
// attributes and security) and forgets it.
FileResult<void> replaceWith(const std::filesystem::path& temporary,
                                       const std::filesystem::path& target);

// Removes the temporary file and forgets it. Also removes a backup, or a file just put in place.
void removeTemporary(const std::filesystem::path& temporary);

// A second name (a hard link) beside the target for the file that stands there now, so that it can be
// put back after the target was replaced; none when nothing stands at the target.
FileResult<std::optional<std::filesystem::path>> keepBackup(const std::filesystem::path& target);
// Puts the file kept by keepBackup back at the target, over whatever stands there.
FileResult<void> putBack(const std::filesystem::path& backup, const std::filesystem::path& target);

// A short name for a temporary file beside a target whose name is `targetLength` units long: at
// most as long where that can be made unique enough, and another each time it is asked for.
std::filesystem::path::string_type temporaryName(std::size_t targetLength);

}  // namespace macbatch::file_calls
