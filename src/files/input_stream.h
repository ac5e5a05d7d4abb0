#pragma once
// Bytes read from standard input or a file, with read errors reported rather
// than taken for the end.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "files/file_result.h"

namespace macbatch {

class InputStream {
 public:
  virtual ~InputStream() = default;
  // Bytes read into `buffer`, 0 at the end, or the read error.
  // A terminal or pipe gives what has arrived, without waiting for the buffer to fill.
  virtual FileResult<std::size_t> read(std::span<char> buffer) = 0;
};

// The process's standard input, unchanged.
std::unique_ptr<InputStream> standardInput();

// A file opened for reading.
FileResult<std::unique_ptr<InputStream>> openInputFile(const std::filesystem::path& path);

// A text held in memory: for tests. With a failure given, the read after the text fails with it.
class TextInput final : public InputStream {
 public:
  explicit TextInput(std::string text, std::optional<std::string> failure = std::nullopt)
      : text_(std::move(text)), failure_(std::move(failure)) {}
  FileResult<std::size_t> read(std::span<char> buffer) override;

 private:
  std::string text_;
  std::size_t at_ = 0;
  std::optional<std::string> failure_;
};

}  // namespace macbatch
