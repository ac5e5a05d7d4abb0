#include "files/line_reader.h"

#include <string_view>

namespace macbatch {
namespace {

// Drops a character that the end of `line` leaves incomplete.
void dropIncompleteCharacter(std::string& line) {
  for (std::size_t back = 1; back <= 4 && back <= line.size(); ++back) {
    const auto byte = static_cast<unsigned char>(line[line.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    if (length > back) line.erase(line.size() - back);
    return;
  }
}

// Appends `part` while `line` stays within the limit; a cut falls between characters.
void appendWithin(std::string& line, std::string_view part, bool& cut) {
  if (cut) return;
  if (line.size() + part.size() <= LineReader::longestLine) {
    line.append(part);
    return;
  }
  line.append(part.substr(0, LineReader::longestLine - line.size()));
  dropIncompleteCharacter(line);
  line.append("...");
  cut = true;
}

}  // namespace

bool LineReader::fill() {
  if (ended_ || failure_) return false;
  text_.erase(0, at_);
  at_ = 0;
  const FileResult<std::size_t> got = input_.read(block_);
  if (!got) {
    failure_ = got.error();
    return false;
  }
  if (*got == 0) {
    ended_ = true;
    decoder_.finish(text_);
    return !text_.empty();
  }
  decoder_.add(std::string_view(block_.data(), *got), text_);
  return true;
}

FileResult<LineStatus> LineReader::next(std::string& line) {
  line.clear();
  bool cut = false;
  bool started = false;
  for (;;) {
    const std::size_t end = text_.find('\n', at_);
    if (end != std::string::npos) {
      appendWithin(line, std::string_view(text_).substr(at_, end - at_), cut);
      at_ = end + 1;
      return LineStatus::line;
    }
    if (at_ < text_.size()) started = true;
    appendWithin(line, std::string_view(text_).substr(at_), cut);
    at_ = text_.size();
    if (!fill()) {
      if (failure_) return *failure_;
      if (at_ < text_.size()) continue;  // the decoder's last characters
      return started ? LineStatus::line : LineStatus::end;
    }
  }
}

}  // namespace macbatch
