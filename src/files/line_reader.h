#pragma once
// The lines of an input as they arrive, decoded (see input_text.h), in
// memory that stays the same however long the input or its lines are.

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "files/input_stream.h"
#include "files/input_text.h"

namespace macbatch {

enum class LineStatus { line, end };

class LineReader {
 public:
  // A longer line keeps its first longestLine bytes, cut at a character boundary, and "..." after them.
  static constexpr std::size_t longestLine = 1024;

  explicit LineReader(InputStream& input) : input_(input) {}

  // The next line without its LF (a CR stays), the end, or the read error (again on every later
  // call). A last line without a line end is a line too.
  FileResult<LineStatus> next(std::string& line);

 private:
  bool fill();  // false at the end or on a read error

  InputStream& input_;
  InputDecoder decoder_;
  std::string text_;  // decoded, not yet handed out from text_[at_]
  std::size_t at_ = 0;
  bool ended_ = false;
  std::optional<FileError> failure_;
  std::array<char, 16 * 1024> block_;
};

}  // namespace macbatch
