#pragma once
// The system calls behind OutputFile, one implementation per platform.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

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

// What stands at `name`, links followed; or why that cannot be known.
std::variant<Target, std::string> examine(const std::filesystem::path& name);

// An open file; closed by the destructor if close() was not called.
class NativeFile {
 public:
  explicit NativeFile(std::intptr_t handle) : handle_(handle) {}
  ~NativeFile();
  NativeFile(const NativeFile&) = delete;
  NativeFile& operator=(const NativeFile&) = delete;

  // The reason when not every byte could be written.
  std::optional<std::string> write(std::string_view bytes);
  // Flushes the file to the disk.
  std::optional<std::string> sync();
  std::optional<std::string> close();

 private:
  std::intptr_t handle_;
  bool open_ = true;
};

// The target opened for writing as it is (not a regular file).
std::variant<std::unique_ptr<NativeFile>, std::string> openDirect(const Target& target);

// A new file beside the target with the target's permissions (see OutputFile), registered to be
// removed should the process be ended by a signal. `temporary` is set to its name.
std::variant<std::unique_ptr<NativeFile>, std::string> createTemporary(const Target& target,
                                                                       std::filesystem::path& temporary);

// Puts the closed temporary file in the target's place (keeping, on Windows, the target's
// attributes and security) and forgets it.
std::optional<std::string> replaceWith(const std::filesystem::path& temporary,
                                       const std::filesystem::path& target);

// Removes the temporary file and forgets it.
void removeTemporary(const std::filesystem::path& temporary);

// A short name for a temporary file beside a target whose name is `targetLength` units long: at
// most as long where that can be made unique enough, `attempt` giving another name each time.
std::filesystem::path::string_type temporaryName(std::size_t targetLength, std::uint64_t attempt);

}  // namespace macbatch::file_calls
