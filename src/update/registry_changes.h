#pragma once
// What an update changed: the assignments one copy has and the other lacks, and those whose
// organisation was renamed, per registry. An update keeps the list in the edition it writes, so
// that "registry changes" can show it after the fact.
//
// Failures are a value or the text that says what failed: std::variant<T, std::string>.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/registry.h"

namespace macbatch {

enum class ChangeKind { added, withdrawn, renamed };

// "new", "withdrawn", "renamed".
std::string_view changeKindName(ChangeKind kind);

struct RegistryChange {
  RegistryKind registry;
  ChangeKind kind;
  std::uint64_t prefix;      // the assignment as the registry's files write it (6, 7 or 9 hex digits)
  std::string organisation;  // the name now; for a withdrawn block, its last name
  std::string previous;      // the name before a rename; empty otherwise

  friend bool operator==(const RegistryChange&, const RegistryChange&) = default;
};

// By registry (in the order of RegistryKind), then by prefix.
std::vector<RegistryChange> compareRegistries(const Registry& before, const Registry& after);

struct ChangeCounts {
  std::size_t added = 0;
  std::size_t withdrawn = 0;
  std::size_t renamed = 0;
};

// Per registry, in the order of RegistryKind.
std::array<ChangeCounts, 5> countChanges(const std::vector<RegistryChange>& changes);

// The block the change is about, "00:D0:EF:00:00:00/24".
std::string changedBlock(const RegistryChange& change);

// The edition's file of changes: one line per change, fields split by tabs (no organisation holds a
// tab: a registry's control characters become spaces), "REGISTRY CHANGE ASSIGNMENT ORGANISATION
// [PREVIOUS]", the assignment in the registry files' hex form.
inline constexpr std::string_view changesFileName = "changes.tsv";
std::string changesFileText(const std::vector<RegistryChange>& changes);
std::variant<std::vector<RegistryChange>, std::string> parseChangesFile(std::string_view text);

// Beside the changes in the edition: when the update that wrote it ran (an ISO timestamp).
inline constexpr std::string_view updatedFileName = "updated-at";

}  // namespace macbatch
