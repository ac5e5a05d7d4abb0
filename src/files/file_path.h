#pragma once
// File names as the programs hold them: UTF-8 texts.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace macbatch {

// A path from a UTF-8 text (a command-line argument).
std::filesystem::path pathFromUtf8(std::string_view text);

// The path as UTF-8, for messages; a Windows name that is not valid UTF-16 keeps its units.
std::string utf8FromPath(const std::filesystem::path& path);

// The path as a message shows it: control characters escaped, so that a hostile name cannot act on
// the terminal.
std::string shownPath(const std::filesystem::path& path);

// Whether two names lead to one file: the same file where both exist, else the same path once links
// are followed (without regard to case on Windows).
// Why `text` cannot be put into one file name as it is, if it cannot: it would name a folder
// ('/', "." or ".."; also '\\' and ':' on Windows), or hold what no name may (a control character;
// on Windows * ? " < > |, a trailing dot or space, or a device name such as CON or COM1).
std::optional<std::string> fileNamePartFault(std::string_view text);

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace macbatch
