#include "web/browser_random.h"

#include <emscripten.h>

// crypto.getRandomValues straight into the buffer: emscripten's getentropy
// asks for one byte a call.
EM_JS(void, macbatchFillFromCrypto, (void* data, std::size_t size),
      { crypto.getRandomValues(HEAPU8.subarray(data, data + size)); });

namespace macbatch {

std::uint64_t BrowserRandom::next() {
  if (used_ == words_.size()) {
    macbatchFillFromCrypto(words_.data(), sizeof words_);
    used_ = 0;
  }
  return words_[used_++];
}

}  // namespace macbatch
