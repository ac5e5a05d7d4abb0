#pragma once
// The file of -o as a byte sink.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "batch/byte_sink.h"
#include "files/output_file.h"

namespace macbatch {

// Bytes into an OutputFile (see files/output_file.h): they appear under the
// name only once commit() succeeds, unless the name is a pipe or a device.
class FileSink final : public ByteSink {
 public:
  // nullptr and a reason when the file cannot be opened.
  static std::unique_ptr<FileSink> create(const std::filesystem::path& target, std::string& reason);

  WriteStatus write(std::string_view bytes) override;
  std::string failure() const override { return file_->failure(); }
  bool commit() { return file_->commit(); }

 private:
  explicit FileSink(std::unique_ptr<OutputFile> file) : file_(std::move(file)) {}
  std::unique_ptr<OutputFile> file_;
};

}  // namespace macbatch
