#pragma once
// The folder of a registry copy holds its editions, each in a folder of its own ("edition-..."), and
// a pointer file, "current", that names the edition in use. An update writes a new edition beside
// the others and switches the pointer with one rename, so that a run reads one edition whole however
// updates run beside it. The edition the pointer named before stays, for the readers that read the
// pointer just before the switch; the next update removes it. The copy folder itself is never
// moved, so a folder that is a symbolic link stays one.
//
// Copies made before editions are still read: the four files in the copy folder itself (they count
// as the edition replaced, removed by the update after), or "<folder>.old" alone, which a swap of
// whole folders cut between its two renames left, and which the next update puts back.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace macbatch {

struct NamedText {
  std::string name;
  std::string text;
  std::optional<std::filesystem::file_time_type> modified;  // the data's own date, when known
};

// The folder that holds the four files of the copy in `folder` now; nullopt when there is no copy.
// The error names a pointer that cannot be read.
std::variant<std::optional<std::filesystem::path>, std::string> currentEdition(const std::filesystem::path& folder);

// Puts back the folder of a copy made before editions when its swap was cut between its renames.
void recoverCopyFolder(const std::filesystem::path& folder);

// Writes `files` as a new edition of the copy in `folder` and puts it in use, then removes the
// editions older than the one it replaces. Only under the update lock (see registry_update.h). Gives
// the new edition's folder, or what failed; nothing of the new edition is left after a failure.
std::variant<std::filesystem::path, std::string> addEdition(const std::filesystem::path& folder,
                                                            const std::vector<NamedText>& files);

// Beside the editions: when an update last found the files whole, new or not (an ISO timestamp).
inline constexpr std::string_view checkedFileName = "checked-at";
// Writes it; only under the update lock. Empty, or what failed.
std::string recordCheck(const std::filesystem::path& folder, const std::string& timestamp);

}  // namespace macbatch
