#include "files/input_stream.h"

#include <algorithm>

namespace macbatch {

std::optional<std::size_t> TextInput::read(std::span<char> buffer) {
  const std::size_t size = std::min(buffer.size(), text_.size() - at_);
  if (size == 0 && failure_) return std::nullopt;
  std::copy_n(text_.data() + at_, size, buffer.data());
  at_ += size;
  return size;
}

}  // namespace macbatch
