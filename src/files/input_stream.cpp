#include "files/input_stream.h"

#include <algorithm>

namespace macbatch {

FileResult<std::size_t> TextInput::read(std::span<char> buffer) {
  const std::size_t size = std::min(buffer.size(), text_.size() - at_);
  if (size == 0 && failure_) return FileError{*failure_};
  std::copy_n(text_.data() + at_, size, buffer.data());
  at_ += size;
  return size;
}

}  // namespace macbatch
