#pragma once
// Input texts as editors and shells save them: UTF-8 with or without a
// byte-order mark, or UTF-16 (either byte order) with one, as PowerShell and
// Notepad write. Everything comes out as UTF-8 without the mark.

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>

#include "files/file_result.h"

#include "files/input_stream.h"

namespace macbatch {

// Turns the bytes of an input, given in pieces of any size, into UTF-8.
// Without a mark the bytes pass unchanged.
class InputDecoder {
 public:
  // Appends to `text` what `bytes` completes.
  void add(std::string_view bytes, std::string& text);
  // At the end of the input: appends what is still held (a lone last byte of UTF-16 becomes U+FFFD).
  void finish(std::string& text);

 private:
  enum class Encoding { undecided, utf8, utf16LittleEndian, utf16BigEndian };
  void decide(std::string& text, bool atEnd);
  void addUtf16(std::string_view bytes, std::string& text);

  Encoding encoding_ = Encoding::undecided;
  std::string held_;  // the start, until the mark is known; or the odd byte and a high surrogate of UTF-16
};

// All of a stream's text, decoded; a failure once more than mostBytes were read
// (so that /dev/zero or a FIFO that never ends cannot fill the memory).
FileResult<std::string> readAllText(InputStream& input,
                                    std::size_t mostBytes = std::numeric_limits<std::size_t>::max());

// All of a file's text, decoded.
FileResult<std::string> readInputFile(const std::filesystem::path& path,
                                      std::size_t mostBytes = std::numeric_limits<std::size_t>::max());

}  // namespace macbatch
