#include "files/file_path.h"

#include "core/quoted_text.h"

namespace macbatch {

std::filesystem::path pathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string utf8FromPath(const std::filesystem::path& path) {
  try {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  } catch (const std::system_error&) {
    return "(a file name that is not Unicode)";
  }
}

std::string shownPath(const std::filesystem::path& path) { return escapedText(utf8FromPath(path)); }

}  // namespace macbatch
