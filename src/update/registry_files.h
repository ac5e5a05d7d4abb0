#pragma once
// The files of a registry copy, where the IEEE publishes them, and what each must look like: the
// four registries of blocks, which every copy has, and the CID list, which a copy may lack (Debian's
// ieee-data and the copy built into the program have none).

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "core/registry.h"

namespace macbatch {

struct RegistryFile {
  RegistryKind kind;
  std::string_view name;
  std::string_view ieeeAddress;
};

// In the order of RegistryKind; the CID list last.
inline constexpr std::array<RegistryFile, 5> registryFiles = {{
    {RegistryKind::maL, "oui.csv", "https://standards-oui.ieee.org/oui/oui.csv"},
    {RegistryKind::maM, "mam.csv", "https://standards-oui.ieee.org/oui28/mam.csv"},
    {RegistryKind::maS, "oui36.csv", "https://standards-oui.ieee.org/oui36/oui36.csv"},
    {RegistryKind::iab, "iab.csv", "https://standards-oui.ieee.org/iab/iab.csv"},
    {RegistryKind::cid, "cid.csv", "https://standards-oui.ieee.org/cid/cid.csv"},
}};
inline constexpr std::size_t blockFileCount = 4;
inline constexpr const RegistryFile& cidFile = registryFiles[blockFileCount];
static_assert(cidFile.kind == RegistryKind::cid);

inline constexpr std::string_view registryHeader =
    "Registry,Assignment,Organization Name,Organization Address";

// A new copy must keep this share of the rows of the copy it replaces: a cut-off download that still
// ends at a line end parses cleanly, and would otherwise make lookups say "unknown".
inline constexpr std::size_t keptRowsPercent = 90;

// Far above any file the IEEE publishes (about 4 MB in all): a larger one is refused, never read
// until the memory runs out.
inline constexpr std::size_t largestRegistryFile = 64 * 1024 * 1024;

struct CheckedFile {
  std::size_t rows;  // distinct assignments
};

// Whether `text` can replace a file of `previousRows` distinct assignments: it parses completely,
// its header is the expected one and, unless `force`, it keeps keptRowsPercent of the rows. The
// error names the file and the cause.
std::variant<CheckedFile, std::string> checkRegistryFile(std::string_view text, const RegistryFile& file,
                                                         std::size_t previousRows, bool force);

}  // namespace macbatch
