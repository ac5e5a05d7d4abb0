#pragma once
// Which copy of the registry lookups use: the user's updated copy, else the system's copy (Debian's
// ieee-data) when it is newer than the one built in, else the built-in one. A copy that cannot be
// read is reported and the next one taken. (--registry DIR, chosen by the user, comes before all.)
//
// Failures on this side of the update layer are a value or the text that says what failed and why:
// std::variant<T, std::string>.

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/registry.h"

namespace macbatch {

enum class CopyKind { given, updated, system, builtIn };

// "given by --registry", "updated", "system", "built-in".
std::string_view copyKindName(CopyKind kind);

struct CopyPlaces {
  std::optional<std::filesystem::path> updated;
  std::optional<std::filesystem::path> system;
};

struct ReadCopy {
  Registry registry;
  std::array<std::string, 4> dates;  // each file's, YYYY-MM-DD UTC, in the order of RegistryKind
};

struct ChosenCopy {
  CopyKind kind;
  std::optional<std::filesystem::path> folder;  // none for the built-in copy
  Registry registry;
  std::array<std::string, 4> dates;  // as ReadCopy's; empty for the built-in copy
};

// The user's folder ($XDG_DATA_HOME/macbatch/registry, else ~/.local/share/macbatch/registry;
// %LOCALAPPDATA%\macbatch\registry on Windows) and the system's (/usr/share/ieee-data, Linux only).
CopyPlaces platformCopyPlaces();

// The copy in `folder`: the one edition in use (see registry_folder.h), or the four files in the
// folder itself. Only regular files are read, none larger than largestRegistryFile; the error names
// the file and the cause.
std::variant<ReadCopy, std::string> readCopy(const std::filesystem::path& folder);

// Beside the four files of an edition: their sizes and their tables (Registry::index), which a run
// reads instead of parsing the files while the sizes still match.
inline constexpr std::string_view copyIndexName = "registry.index";
std::string copyIndex(const std::array<std::string_view, 4>& texts, const Registry& registry);

// `warn` gets one line for each copy that is there but cannot be read.
ChosenCopy chooseCopy(const CopyPlaces& places, const std::function<void(const std::string&)>& warn);

struct CopyFileInfo {
  std::string_view file;
  std::string date;  // YYYY-MM-DD, UTC
  std::size_t rows;  // distinct assignments
};

std::array<CopyFileInfo, 4> describeCopy(const ChosenCopy& copy);

// The date of the newest of the four files in `folder`, as YYYY-MM-DD; empty when none can be examined.
std::string copyDate(const std::filesystem::path& folder);

}  // namespace macbatch
