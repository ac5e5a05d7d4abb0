#pragma once
// The file of -o as a byte sink.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "batch/byte_sink.h"
#include "files/output_file.h"

namespace macbatch {

// Bytes into an OutputFile (see files/output_file.h): they appear under the
// name only once commit() succeeds, unless the name is a pipe or a device.
class FileSink final : public ByteSink {
 public:
  static FileResult<std::unique_ptr<FileSink>> create(const std::filesystem::path& target);

  WriteStatus write(std::string_view bytes) override;
  std::string failure() const override { return failure_; }
  // True once the file is in place; otherwise failure() says why.
  bool commit();

 private:
  explicit FileSink(std::unique_ptr<OutputFile> file) : file_(std::move(file)) {}
  std::unique_ptr<OutputFile> file_;
  std::string failure_;
};

}  // namespace macbatch
