#include "cli/output_writer.h"

namespace macbatch {

FileResult<std::unique_ptr<FileSink>> FileSink::create(const std::filesystem::path& target) {
  FileResult<std::unique_ptr<OutputFile>> opened = OutputFile::open(target);
  if (!opened) return opened.error();
  return std::unique_ptr<FileSink>(new FileSink(std::move(*opened)));
}

WriteStatus FileSink::write(std::string_view bytes) {
  const FileResult<void> written = file_->write(bytes);
  if (written) return WriteStatus::ok;
  // A pipe or /dev/stdout whose reader has gone ends the output quietly, as standard output does.
  if (written.error().kind == FileError::Kind::readerGone) return WriteStatus::closed;
  failure_ = written.error().reason;
  return WriteStatus::failed;
}

bool FileSink::commit() {
  const FileResult<void> committed = file_->commit();
  if (!committed) failure_ = committed.error().reason;
  return static_cast<bool>(committed);
}

}  // namespace macbatch
