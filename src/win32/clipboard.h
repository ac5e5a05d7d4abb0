#pragma once

#include <string_view>

#include "commands/desktop.h"

namespace macbatch::win32 {

// Places the text as CF_TEXT (its bytes in the ANSI code page and one zero
// byte) and beside it as CF_UNICODETEXT, so that characters the code page
// cannot hold still reach the programs that read the wide format. Opens and
// closes the clipboard within the call. The memory is had before the
// clipboard is emptied, so that only a refusal by the clipboard itself, which
// comes after, can leave it empty.
CopyResult copyToClipboard(std::string_view text);

}  // namespace macbatch::win32
