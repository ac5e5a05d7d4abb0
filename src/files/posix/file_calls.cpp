#include "files/file_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "files/posix/temporary_cleanup.h"

namespace macbatch::file_calls {
namespace {

constexpr int mostLinksFollowed = 40;  // as the kernel's own limit
constexpr long procFileSystem = 0x9FA0;
constexpr int attemptsAtAName = 100;

std::string errorText(int error) { return std::strerror(error); }

// /proc/self/fd/1 and its kin (where /dev/stdout leads) are links to whatever the descriptor
// holds, perhaps no file at all: they are opened as they are, never followed.
bool isProcessLink(const std::filesystem::path& link) {
  struct statfs system {};
  const std::filesystem::path folder = link.has_parent_path() ? link.parent_path() : ".";
  return ::statfs(folder.c_str(), &system) == 0 && static_cast<long>(system.f_type) == procFileSystem;
}

std::optional<std::filesystem::path> readLink(const std::filesystem::path& link) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (length < 0) return std::nullopt;
    if (static_cast<std::size_t>(length) < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::variant<Target, std::string> examine(const std::filesystem::path& name) {
  std::filesystem::path current = name;
  for (int followed = 0; followed <= mostLinksFollowed; ++followed) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0) {
      if (errno == ENOENT) return Target{current, TargetKind::missing};
      return errorText(errno);
    }
    if (S_ISREG(info.st_mode)) return Target{current, TargetKind::regular};
    if (S_ISDIR(info.st_mode)) return Target{current, TargetKind::folder};
    if (!S_ISLNK(info.st_mode) || isProcessLink(current)) return Target{current, TargetKind::other};
    const std::optional<std::filesystem::path> destination = readLink(current);
    if (!destination) return errorText(errno);
    current = destination->is_absolute() ? *destination : current.parent_path() / *destination;
  }
  return errorText(ELOOP);
}

NativeFile::~NativeFile() {
  if (open_) ::close(static_cast<int>(handle_));
}

std::optional<std::string> NativeFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errorText(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

std::optional<std::string> NativeFile::sync() {
  if (::fsync(static_cast<int>(handle_)) != 0) return errorText(errno);
  return std::nullopt;
}

std::optional<std::string> NativeFile::close() {
  open_ = false;
  // Linux releases the descriptor even when close reports an error: never retried.
  if (::close(static_cast<int>(handle_)) != 0 && errno != EINTR) return errorText(errno);
  return std::nullopt;
}

std::variant<std::unique_ptr<NativeFile>, std::string> openDirect(const Target& target) {
  // Appending: a descriptor of the process that a shell opened with >> keeps what it holds.
  const int descriptor = ::open(target.path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) return errorText(errno);
  return std::make_unique<NativeFile>(descriptor);
}

std::variant<std::unique_ptr<NativeFile>, std::string> createTemporary(const Target& target,
                                                                       std::filesystem::path& temporary) {
  struct stat old {};
  const bool replacing = target.kind == TargetKind::regular;
  if (replacing && ::stat(target.path.c_str(), &old) != 0) return errorText(errno);
  const std::filesystem::path folder = target.path.parent_path();
  const std::size_t nameLength = target.path.filename().native().size();
  for (int attempt = 0; attempt < attemptsAtAName; ++attempt) {
    const std::filesystem::path candidate = folder / temporaryName(nameLength, attempt);
    watchTemporary(candidate);
    // A new file gets what the umask leaves of 0666; a replacement starts private and takes
    // the old file's bits below, before any byte goes in.
    const int descriptor =
        ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replacing ? 0600 : 0666);
    if (descriptor < 0) {
      const int error = errno;
      forgetTemporary(candidate);
      if (error == EEXIST) continue;
      return errorText(error);
    }
    auto file = std::make_unique<NativeFile>(descriptor);
    if (replacing) {
      // Only the superuser may give a file away; for others the owner is theirs anyway.
      const bool ownerKept = ::geteuid() != 0 || ::fchown(descriptor, old.st_uid, old.st_gid) == 0;
      if (!ownerKept || ::fchmod(descriptor, old.st_mode & 07777) != 0) {
        const int error = errno;
        file.reset();
        removeTemporary(candidate);
        return errorText(error);
      }
    }
    temporary = candidate;
    return file;
  }
  return errorText(EEXIST);
}

std::optional<std::string> replaceWith(const std::filesystem::path& temporary,
                                       const std::filesystem::path& target) {
  if (::rename(temporary.c_str(), target.c_str()) != 0) return errorText(errno);
  forgetTemporary(temporary);
  return std::nullopt;
}

void removeTemporary(const std::filesystem::path& temporary) {
  ::unlink(temporary.c_str());
  forgetTemporary(temporary);
}

}  // namespace macbatch::file_calls
