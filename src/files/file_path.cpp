#include "files/file_path.h"

#include <cctype>
#include <cwctype>
#include <system_error>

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

namespace {

// The file a path names once every link on the way is followed, as far as it exists.
std::filesystem::path resolvedPath(std::filesystem::path path) {
  std::error_code error;
  for (int links = 0; links < 40 && std::filesystem::is_symlink(path, error); ++links) {
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error) break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  const std::filesystem::path whole =
      std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
  return error ? path.lexically_normal() : whole;
}

// Windows file systems compare names without case: B.DB-WAL is b.db-wal.
bool samePathText(const std::filesystem::path& a, const std::filesystem::path& b) {
#ifdef _WIN32
  const auto folded = [](std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
  };
  return folded(a.wstring()) == folded(b.wstring());
#else
  return a == b;
#endif
}

}  // namespace

std::optional<std::string> fileNamePartFault(std::string_view text) {
  if (text == "." || text == "..") return "is " + quotedText(text) + ", which names a folder";
#ifdef _WIN32
  constexpr std::string_view folderMarks = "/\\:";
  constexpr std::string_view refused = "*?\"<>|";
#else
  constexpr std::string_view folderMarks = "/";
  constexpr std::string_view refused = "";
#endif
  for (const char c : text) {
    if (folderMarks.find(c) != std::string_view::npos) return "holds " + quotedText(std::string(1, c)) + ", which names a folder";
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "holds a control character";
    if (refused.find(c) != std::string_view::npos) return "holds " + quotedText(std::string(1, c)) + ", which no file name may";
  }
#ifdef _WIN32
  if (!text.empty() && (text.back() == '.' || text.back() == ' ')) return "ends in a dot or a space, which Windows drops";
  std::string stem(text.substr(0, text.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const bool numbered = stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) &&
                        stem[3] >= '1' && stem[3] <= '9';
  if (numbered || stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") {
    return "is the name of a device on Windows";
  }
#endif
  return std::nullopt;
}

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  if (std::filesystem::exists(a, error) && std::filesystem::exists(b, error)) {
    const bool same = std::filesystem::equivalent(a, b, error);
    if (!error) return same;
  }
  return samePathText(resolvedPath(a), resolvedPath(b));
}

}  // namespace macbatch
