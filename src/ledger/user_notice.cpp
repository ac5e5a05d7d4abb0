#include "ledger/user_notice.h"

#include <cstdio>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace macbatch::ledger {

void tellUser(std::string_view line) {
  const std::string text = "macbatch-cli: " + std::string(line) + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
}

bool userWatches() {
#ifdef _WIN32
  return false;  // the console's own check belongs to the win32 layer: the Windows build stays silent
#else
  return ::isatty(2) == 1;
#endif
}

}  // namespace macbatch::ledger
