#pragma once
// Replacing the folder of a registry copy whole: the new files go into a folder beside it (one of
// each run's own), then two renames swap the folders. A run killed at any moment leaves the old folder or the
// new one complete; killed between the renames, only "<folder>.old" is left, which readers take and the next
// update puts back.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace macbatch {

struct NamedText {
  std::string name;
  std::string text;
  std::optional<std::filesystem::file_time_type> modified;  // the data's own date, when known
};

std::filesystem::path previousFolderOf(const std::filesystem::path& folder);

// The folder, or its previous one when a swap was cut between its renames; nullopt when neither is.
std::optional<std::filesystem::path> existingCopyFolder(const std::filesystem::path& folder);

// Puts back the previous folder when a swap was cut between its renames.
void recoverCopyFolder(const std::filesystem::path& folder);

// Writes `files` into a fresh folder beside `folder` and swaps it in. The error says what failed.
std::optional<std::string> replaceCopyFolder(const std::filesystem::path& folder,
                                             const std::vector<NamedText>& files);

}  // namespace macbatch
