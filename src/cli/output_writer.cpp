#include "cli/output_writer.h"

namespace macbatch {

std::unique_ptr<FileSink> FileSink::create(const std::filesystem::path& target, std::string& reason) {
  auto opened = OutputFile::open(target);
  if (std::string* why = std::get_if<std::string>(&opened)) {
    reason = std::move(*why);
    return nullptr;
  }
  return std::unique_ptr<FileSink>(new FileSink(std::get<std::unique_ptr<OutputFile>>(std::move(opened))));
}

WriteStatus FileSink::write(std::string_view bytes) {
  return file_->write(bytes) ? WriteStatus::ok : WriteStatus::failed;
}

}  // namespace macbatch
