#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "update/copy_files.h"

namespace macbatch::copy_files {
namespace {

std::string systemError() { return std::strerror(errno); }

class Descriptor {
 public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  ~Descriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return descriptor_; }
  int release() { return std::exchange(descriptor_, -1); }

 private:
  int descriptor_;
};

std::filesystem::file_time_type modifiedTime(const struct stat& status) {
  const auto since = std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec);
  const std::chrono::system_clock::time_point time{
      std::chrono::duration_cast<std::chrono::system_clock::duration>(since)};
  return std::chrono::file_clock::from_sys(time);
}

class RegularFile final : public OpenFile {
 public:
  explicit RegularFile(int descriptor) : descriptor_(descriptor) {}

  std::variant<FileStamp, std::string> stamp() override {
    struct stat status {};
    if (::fstat(descriptor_.get(), &status) != 0) return systemError();
    return FileStamp{static_cast<std::uint64_t>(status.st_size), modifiedTime(status)};
  }

  std::variant<FileText, std::string> readAll(std::size_t limit) override {
    struct stat status {};
    if (::fstat(descriptor_.get(), &status) != 0) return systemError();
    FileText file{{}, modifiedTime(status)};
    if (static_cast<std::uint64_t>(status.st_size) > limit) return tooLargeReason(limit);
    // Read in place, then on past the size the file had, should it grow meanwhile.
    std::size_t filled = 0;
    file.text.resize(static_cast<std::size_t>(status.st_size) + 1);
    for (;;) {
      if (filled == file.text.size()) {
        if (filled > limit) return tooLargeReason(limit);
        file.text.resize(std::min(filled * 2 + 4096, limit + 1));
      }
      const ssize_t got = ::read(descriptor_.get(), file.text.data() + filled, file.text.size() - filled);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return systemError();
      if (got == 0) break;
      filled += static_cast<std::size_t>(got);
    }
    if (filled > limit) return tooLargeReason(limit);
    file.text.resize(filled);
    return file;
  }

 private:
  Descriptor descriptor_;
};

}  // namespace

std::variant<std::unique_ptr<OpenFile>, std::string> openRegularFile(const std::filesystem::path& path) {
  // Without O_NONBLOCK, opening a pipe waits for a writer that may never come.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) return systemError();
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return systemError();
  if (!S_ISREG(status.st_mode)) return std::string("is not a regular file");
  return std::make_unique<RegularFile>(file.release());
}

std::string renameOver(const std::filesystem::path& replacement, const std::filesystem::path& target) {
  if (::rename(replacement.c_str(), target.c_str()) != 0) return systemError();
  return {};
}

namespace {

class FileLock final : public UpdateLock {
 public:
  explicit FileLock(int descriptor) : descriptor_(descriptor) {}

 private:
  Descriptor descriptor_;  // closing it releases the lock
};

}  // namespace

std::variant<std::unique_ptr<UpdateLock>, std::string> takeUpdateLock(const std::filesystem::path& path,
                                                                      const std::function<void()>& waiting) {
  // Never through a link: one planted there would have root make or lock a file elsewhere.
  const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (descriptor < 0) return systemError();
  auto lock = std::make_unique<FileLock>(descriptor);
  if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) return lock;
  if (errno != EWOULDBLOCK) return systemError();
  if (waiting) waiting();
  while (::flock(descriptor, LOCK_EX) != 0) {
    if (errno != EINTR) return systemError();
  }
  return lock;
}

}  // namespace macbatch::copy_files
