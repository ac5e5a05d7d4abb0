// Input files and standard input hold whatever a user's tools wrote: any bytes,
// arriving in pieces of any size.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "batch/address_list.h"
#include "core/quoted_text.h"
#include "files/input_text.h"
#include "files/line_reader.h"

namespace {

// Gives its bytes `piece` at a time, as a pipe may.
class PieceInput final : public macbatch::InputStream {
 public:
  PieceInput(std::string_view bytes, std::size_t piece) : bytes_(bytes), piece_(piece) {}
  macbatch::FileResult<std::size_t> read(std::span<char> buffer) override {
    const std::size_t size = std::min({piece_, buffer.size(), bytes_.size()});
    std::copy_n(bytes_.data(), size, buffer.data());
    bytes_.remove_prefix(size);
    return size;
  }

 private:
  std::string_view bytes_;
  std::size_t piece_;
};

std::string decoded(std::string_view bytes, std::size_t piece) {
  PieceInput input(bytes, piece);
  return *macbatch::readAllText(input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  const std::size_t piece = provider.ConsumeIntegralInRange<std::size_t>(1, 64);
  const std::string bytes = provider.ConsumeRemainingBytesAsString();

  // The pieces do not change the text.
  const std::string whole = decoded(bytes, bytes.size() + 1);
  if (decoded(bytes, piece) != whole) __builtin_trap();

  // Lines: never a line end inside, never longer than the limit and its "...", and when none
  // was cut they join up to the text again.
  PieceInput input(bytes, piece);
  macbatch::LineReader reader(input);
  std::string line, joined;
  bool cut = false;
  std::size_t count = 0;
  for (macbatch::FileResult<macbatch::LineStatus> status = reader.next(line);
       status && *status == macbatch::LineStatus::line; status = reader.next(line)) {
    if (line.find('\n') != std::string::npos || line.size() > macbatch::LineReader::longestLine + 3)
      __builtin_trap();
    cut = cut || line.size() + 4 > macbatch::LineReader::longestLine;  // perhaps cut
    joined += line;
    joined += '\n';
    ++count;

    // A message shows the line without a byte that a terminal would act on.
    const std::string quoted = macbatch::quotedInput(line);
    for (const char c : quoted) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte == 0x7F) __builtin_trap();
    }
    if (quoted.find("\xC2\x9B") != std::string::npos) __builtin_trap();
  }
  if (!cut && count > 0 && joined != whole && joined != whole + '\n') __builtin_trap();
  if (count == 0 && !whole.empty()) __builtin_trap();
  return 0;
}
