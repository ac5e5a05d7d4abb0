#include <windows.h>

#include <algorithm>

#include "files/input_stream.h"
#include "files/win32/wide_text.h"

namespace macbatch {
namespace {

class HandleInput final : public InputStream {
 public:
  HandleInput(HANDLE handle, bool owned) : handle_(handle), owned_(owned) {}
  ~HandleInput() override {
    if (owned_) CloseHandle(handle_);
  }
  HandleInput(const HandleInput&) = delete;
  HandleInput& operator=(const HandleInput&) = delete;

  FileResult<std::size_t> read(std::span<char> buffer) override {
    if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE)
      return std::size_t{0};  // no standard input at all
    DWORD got = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1u << 30));
    if (ReadFile(handle_, buffer.data(), wanted, &got, nullptr)) return std::size_t{got};
    const DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF)
      return std::size_t{0};  // how a pipe's writer ends it
    return FileError{systemErrorText(error)};
  }

 private:
  HANDLE handle_;
  bool owned_;
};

}  // namespace

std::unique_ptr<InputStream> standardInput() {
  return std::make_unique<HandleInput>(GetStdHandle(STD_INPUT_HANDLE), false);
}

FileResult<std::unique_ptr<InputStream>> openInputFile(const std::filesystem::path& path) {
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return FileError{systemErrorText(GetLastError())};
  return std::unique_ptr<InputStream>(std::make_unique<HandleInput>(handle, true));
}

}  // namespace macbatch
