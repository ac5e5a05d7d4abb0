#include "files/file_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/quoted_text.h"
#include "files/file_path.h"
#include "files/posix/temporary_cleanup.h"

namespace macbatch::file_calls {
namespace {

constexpr int mostLinksFollowed = 40;  // as the kernel's own limit
constexpr long procFileSystem = 0x9FA0;
constexpr int attemptsAtAName = 100;

FileError systemError(int error) {
  return FileError{std::strerror(error),
                   error == EPIPE ? FileError::Kind::readerGone : FileError::Kind::failed};
}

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

// The kernel's rules for a sticky folder that anyone may write, such as /tmp (fs.protected_symlinks
// and fs.protected_regular): a link there is followed, and a file there written, only by its owner
// or the folder's, so that another user's link or file planted there cannot take what a user
// (root above all) meant for a name of their own. Applied whatever the settings, as every
// distribution sets them, since links are followed and files replaced here without the kernel.
bool plantedByAnother(const struct stat& folder, uid_t owner) {
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return shared && owner != ::geteuid() && owner != folder.st_uid;
}

bool mayFollow(const std::filesystem::path& link, const struct stat& linkInfo) {
  struct stat folder {};
  const std::filesystem::path folderName = link.has_parent_path() ? link.parent_path() : ".";
  return ::stat(folderName.c_str(), &folder) == 0 && !plantedByAnother(folder, linkInfo.st_uid);
}

// A name's folder held open: the calls name files relative to it, so that a temporary name longer
// than a short target's still fits where the whole path is near PATH_MAX.
class FolderOf {
 public:
  explicit FolderOf(const std::filesystem::path& name)
      : path_(name.has_parent_path() ? name.parent_path() : "."),
        name_(name.filename()),
        descriptor_(::open(path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
  ~FolderOf() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  FolderOf(const FolderOf&) = delete;
  FolderOf& operator=(const FolderOf&) = delete;

  bool opened() const { return descriptor_ >= 0; }
  int descriptor() const { return descriptor_; }
  const std::filesystem::path& path() const { return path_; }
  const char* name() const { return name_.c_str(); }

 private:
  std::filesystem::path path_;
  std::filesystem::path name_;
  int descriptor_;
};

// The replacement gets the old file's owner and group where the user may give them: the superuser
// always; another user keeps the group of a file whose group they belong to, so that its members
// can still read it.
bool keepOwner(int descriptor, const struct stat& old) {
  if (::geteuid() == 0) return ::fchown(descriptor, old.st_uid, old.st_gid) == 0;
  if (old.st_gid == ::getegid()) return true;
  // Refused where the group is not one of the user's: the file then has the user's own, as any
  // file they make.
  return ::fchown(descriptor, static_cast<uid_t>(-1), old.st_gid) == 0 || errno == EPERM;
}

// A link on the way to the name (a folder of the path) is followed by the kernel; the same rule
// holds for it, where the kernel's own setting may be off.
bool wayHasPlantedLink(const std::filesystem::path& name) {
  std::filesystem::path prefix;
  for (const std::filesystem::path& part : name.parent_path()) {
    prefix /= part;
    struct stat info {};
    if (::lstat(prefix.c_str(), &info) == 0 && S_ISLNK(info.st_mode) && !mayFollow(prefix, info)) return true;
  }
  return false;
}

}  // namespace

FileResult<Target> examine(const std::filesystem::path& name) {
  std::filesystem::path current = name;
  for (int followed = 0; followed <= mostLinksFollowed; ++followed) {
    if (wayHasPlantedLink(current))
      return FileError{"another user's link in a shared folder (" + systemError(EACCES).reason + ")"};
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0) {
      if (errno == ENOENT) return Target{current, TargetKind::missing};
      if (errno == EACCES) {
        return FileError{"a folder on the way to it cannot be searched (" + systemError(EACCES).reason + ")"};
      }
      return systemError(errno);
    }
    if (S_ISREG(info.st_mode)) return Target{current, TargetKind::regular};
    if (S_ISDIR(info.st_mode)) return Target{current, TargetKind::folder};
    if (!S_ISLNK(info.st_mode) || isProcessLink(current)) return Target{current, TargetKind::other};
    if (!mayFollow(current, info))
      return FileError{"another user's link in a shared folder (" + systemError(EACCES).reason + ")"};
    const std::optional<std::filesystem::path> destination = readLink(current);
    if (!destination) return systemError(errno);
    current = destination->is_absolute() ? *destination : current.parent_path() / *destination;
  }
  return systemError(ELOOP);
}

NativeFile::~NativeFile() {
  if (open_) ::close(static_cast<int>(handle_));
}

FileResult<void> NativeFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return systemError(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

FileResult<void> NativeFile::sync() {
  if (::fsync(static_cast<int>(handle_)) != 0) return systemError(errno);
  return {};
}

FileResult<void> NativeFile::close() {
  open_ = false;
  // Linux releases the descriptor even when close reports an error: never retried.
  if (::close(static_cast<int>(handle_)) != 0 && errno != EINTR) return systemError(errno);
  return {};
}

FileResult<std::unique_ptr<NativeFile>> openDirect(const Target& target) {
  // Appending: a descriptor of the process that a shell opened with >> keeps what it holds.
  const int descriptor = ::open(target.path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) return systemError(errno);
  return std::make_unique<NativeFile>(descriptor);
}

FileResult<TemporaryFile> createTemporary(const Target& target) {
  const FolderOf folder(target.path);
  if (!folder.opened()) return systemError(errno);
  struct stat old {};
  const bool replacing = target.kind == TargetKind::regular;
  if (replacing) {
    struct stat folderInfo {};
    if (::fstatat(folder.descriptor(), folder.name(), &old, 0) != 0 ||
        ::fstat(folder.descriptor(), &folderInfo) != 0)
      return systemError(errno);
    if (plantedByAnother(folderInfo, old.st_uid)) {
      return FileError{"another user's file in a shared folder (" + systemError(EACCES).reason + ")"};
    }
    // A file its owner made read-only stays as it is, as the shell's redirection leaves it; the
    // superuser may write it there and so here too.
    if (::faccessat(folder.descriptor(), folder.name(), W_OK, AT_EACCESS) != 0) return systemError(errno);
  }
  const std::size_t nameLength = std::strlen(folder.name());
  for (int attempt = 0; attempt < attemptsAtAName; ++attempt) {
    const std::filesystem::path name = temporaryName(nameLength);
    watchTemporary(folder.descriptor(), name.c_str());
    // A new file gets what the umask leaves of 0666; a replacement starts private and takes
    // the old file's bits below, before any byte goes in.
    const int descriptor = ::openat(folder.descriptor(), name.c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replacing ? 0600 : 0666);
    if (descriptor < 0) {
      const int error = errno;
      forgetTemporary(folder.descriptor(), name.c_str());
      if (error == EEXIST) continue;
      if (error == EACCES || error == EPERM || error == EROFS) {
        return FileError{"no file can be made in the folder " + quotedText(utf8FromPath(folder.path())) +
                         " (" + systemError(error).reason + ")"};
      }
      return systemError(error);
    }
    auto file = std::make_unique<NativeFile>(descriptor);
    if (replacing) {
      if (!keepOwner(descriptor, old) || ::fchmod(descriptor, old.st_mode & 07777) != 0) {
        const int error = errno;
        file.reset();
        ::unlinkat(folder.descriptor(), name.c_str(), 0);
        forgetTemporary(folder.descriptor(), name.c_str());
        return systemError(error);
      }
    }
    return TemporaryFile{std::move(file), target.path.parent_path() / name};
  }
  return systemError(EEXIST);
}

FileResult<void> replaceWith(const std::filesystem::path& temporary, const std::filesystem::path& target) {
  const FolderOf folder(target);
  if (!folder.opened()) return systemError(errno);
  const std::filesystem::path name = temporary.filename();
  if (::renameat(folder.descriptor(), name.c_str(), folder.descriptor(), folder.name()) != 0) {
    return systemError(errno);
  }
  forgetTemporary(folder.descriptor(), name.c_str());
  return {};
}

void removeTemporary(const std::filesystem::path& temporary) {
  const FolderOf folder(temporary);
  if (!folder.opened()) return;
  ::unlinkat(folder.descriptor(), folder.name(), 0);
  forgetTemporary(folder.descriptor(), folder.name());
}

FileResult<std::optional<std::filesystem::path>> keepBackup(const std::filesystem::path& target) {
  const FolderOf folder(target);
  if (!folder.opened()) return systemError(errno);
  const std::size_t nameLength = std::strlen(folder.name());
  for (int attempt = 0; attempt < attemptsAtAName; ++attempt) {
    const std::filesystem::path name = temporaryName(nameLength);
    watchTemporary(folder.descriptor(), name.c_str());
    if (::linkat(folder.descriptor(), folder.name(), folder.descriptor(), name.c_str(), 0) == 0) {
      return std::optional(target.parent_path() / name);
    }
    const int error = errno;
    forgetTemporary(folder.descriptor(), name.c_str());
    if (error == ENOENT) return std::optional<std::filesystem::path>();
    if (error != EEXIST) return systemError(error);
  }
  return systemError(EEXIST);
}

FileResult<void> putBack(const std::filesystem::path& backup, const std::filesystem::path& target) {
  const FolderOf folder(target);
  if (!folder.opened()) return systemError(errno);
  const std::filesystem::path name = backup.filename();
  if (::renameat(folder.descriptor(), name.c_str(), folder.descriptor(), folder.name()) != 0) {
    return systemError(errno);
  }
  forgetTemporary(folder.descriptor(), name.c_str());
  return {};
}

}  // namespace macbatch::file_calls
