#include "batch/byte_sink.h"

namespace macbatch {

WriteStatus StringSink::write(std::string_view bytes) {
  text_.append(bytes);
  return WriteStatus::ok;
}

BufferedWriter::BufferedWriter(ByteSink& sink) : sink_(sink) { buffer_.reserve(capacity + 4096); }

WriteStatus BufferedWriter::flush() {
  if (status_ == WriteStatus::ok && !buffer_.empty()) status_ = sink_.write(buffer_);
  buffer_.clear();
  return status_;
}

}  // namespace macbatch
