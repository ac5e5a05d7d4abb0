#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/input_stream.h"

namespace macbatch {
namespace {

class DescriptorInput final : public InputStream {
 public:
  DescriptorInput(int descriptor, bool owned) : descriptor_(descriptor), owned_(owned) {}
  ~DescriptorInput() override {
    if (owned_) ::close(descriptor_);
  }
  DescriptorInput(const DescriptorInput&) = delete;
  DescriptorInput& operator=(const DescriptorInput&) = delete;

  FileResult<std::size_t> read(std::span<char> buffer) override {
    for (;;) {
      const ssize_t got = ::read(descriptor_, buffer.data(), buffer.size());
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno == EINTR) continue;
      return FileError{std::strerror(errno)};
    }
  }

 private:
  int descriptor_;
  bool owned_;
};

}  // namespace

std::unique_ptr<InputStream> standardInput() {
  return std::make_unique<DescriptorInput>(STDIN_FILENO, false);
}

FileResult<std::unique_ptr<InputStream>> openInputFile(const std::filesystem::path& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return FileError{std::strerror(errno)};
  return std::unique_ptr<InputStream>(std::make_unique<DescriptorInput>(descriptor, true));
}

}  // namespace macbatch
