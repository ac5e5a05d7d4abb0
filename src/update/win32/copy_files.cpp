#include <windows.h>

#include <chrono>
#include <thread>
#include <utility>

#include "files/win32/wide_text.h"
#include "update/copy_files.h"

namespace macbatch::copy_files {
namespace {

std::string lastError() { return systemErrorText(GetLastError()); }

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }
  HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

 private:
  HANDLE handle_;
};

class RegularFile final : public OpenFile {
 public:
  RegularFile(HANDLE handle, std::filesystem::path path) : handle_(handle), path_(std::move(path)) {}

  std::variant<FileStamp, std::string> stamp() override {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle_.get(), &size)) return lastError();
    std::error_code ignored;
    return FileStamp{static_cast<std::uint64_t>(size.QuadPart), std::filesystem::last_write_time(path_, ignored)};
  }

  std::variant<FileText, std::string> readAll(std::size_t limit) override {
    FileText file;
    std::error_code ignored;
    file.modified = std::filesystem::last_write_time(path_, ignored);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle_.get(), &size)) return lastError();
    if (static_cast<unsigned long long>(size.QuadPart) > limit) return tooLargeReason(limit);
    file.text.reserve(static_cast<std::size_t>(size.QuadPart));
    char buffer[64 * 1024];
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(handle_.get(), buffer, sizeof buffer, &got, nullptr)) return lastError();
      if (got == 0) return file;
      if (file.text.size() + got > limit) return tooLargeReason(limit);
      file.text.append(buffer, got);
    }
  }

 private:
  Handle handle_;
  std::filesystem::path path_;
};

class FileLock final : public UpdateLock {
 public:
  explicit FileLock(HANDLE handle) : handle_(handle) {}

 private:
  Handle handle_;  // closing it releases the lock
};

}  // namespace

std::variant<std::unique_ptr<OpenFile>, std::string> openRegularFile(const std::filesystem::path& path) {
  // Sharing deletion lets an update remove an old edition that a reader still holds.
  Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return lastError();
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return std::string("is not a regular file");
  return std::make_unique<RegularFile>(file.release(), path);
}

std::string renameOver(const std::filesystem::path& replacement, const std::filesystem::path& target) {
  // A reader holding the target open makes the rename fail for the moment it reads.
  constexpr int attempts = 250;
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExW(replacement.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return {};
    const DWORD error = GetLastError();
    if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || attempt == attempts)
      return systemErrorText(error);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::variant<std::unique_ptr<UpdateLock>, std::string> takeUpdateLock(const std::filesystem::path& path,
                                                                      const std::function<void()>& waiting) {
  Handle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return lastError();
  OVERLAPPED whole{};
  if (LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole))
    return std::make_unique<FileLock>(file.release());
  if (GetLastError() != ERROR_LOCK_VIOLATION) return lastError();
  if (waiting) waiting();
  OVERLAPPED again{};
  if (!LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &again)) return lastError();
  return std::make_unique<FileLock>(file.release());
}

}  // namespace macbatch::copy_files
