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
#include <vector>

#include "core/registry.h"
#include "update/registry_changes.h"
#include "update/registry_export.h"
#include "update/registry_files.h"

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
  // Each file's, YYYY-MM-DD UTC, in the order of registryFiles; empty for a CID list the copy lacks.
  std::array<std::string, registryFiles.size()> dates;
  bool indexed = false;  // read from the edition's index, of this version's layout
};

struct ChosenCopy {
  CopyKind kind;
  std::optional<std::filesystem::path> folder;  // none for the built-in copy
  Registry registry;
  std::array<std::string, registryFiles.size()> dates;  // as ReadCopy's; empty for the built-in copy
};

// The user's folder ($XDG_DATA_HOME/macbatch/registry, else ~/.local/share/macbatch/registry;
// %LOCALAPPDATA%\macbatch\registry on Windows) and the system's (/usr/share/ieee-data, Linux only).
CopyPlaces platformCopyPlaces();

// The copy in `folder`: the one edition in use (see registry_folder.h), or the four files in the
// folder itself, and cid.csv beside them where it is there. Only regular files are read, none larger
// than largestRegistryFile; the error names the file and the cause.
std::variant<ReadCopy, std::string> readCopy(const std::filesystem::path& folder);

// Beside the files of an edition: their sizes and their tables (Registry::index), which a run
// reads instead of parsing the files while the sizes still match. A CID list the copy lacks has
// the size 0 (an empty cid.csv is no list, as it has not even a header).
inline constexpr std::string_view copyIndexName = "registry.index";
std::string copyIndex(const std::array<std::string_view, registryFiles.size()>& texts, const Registry& registry);

// `warn` gets one line for each copy that is there but cannot be read.
ChosenCopy chooseCopy(const CopyPlaces& places, const std::function<void(const std::string&)>& warn);

struct CopyFileInfo {
  std::string_view file;
  bool present;      // false: a CID list the copy lacks
  std::string date;  // YYYY-MM-DD, UTC
  std::size_t rows;  // distinct assignments
};

std::array<CopyFileInfo, registryFiles.size()> describeCopy(const ChosenCopy& copy);

// When the update that wrote the edition in use of the copy in `folder` ran, and when an update last
// checked the copy (found the files whole, new or not): ISO timestamps, empty where none is known
// (a copy of an earlier version, or one no update wrote).
struct CopyHistory {
  std::string lastUpdate;
  std::string lastCheck;
};
CopyHistory copyHistory(const std::filesystem::path& folder);

// The changes the update that wrote the edition in use kept (see registry_changes.h); nullopt when
// it kept none. The error names the file and the cause.
std::variant<std::optional<std::vector<RegistryChange>>, std::string> copyChanges(const std::filesystem::path& folder);

// The postal addresses in the files of the copy in `folder` (the edition in use), for an export; the
// first row of a repeated assignment gives it, as it gives the name. The error names the file.
std::variant<PostalAddresses, std::string> readPostalAddresses(const std::filesystem::path& folder);

// The date of the newest of the files in `folder`, as YYYY-MM-DD; empty when none can be examined.
std::string copyDate(const std::filesystem::path& folder);

}  // namespace macbatch
