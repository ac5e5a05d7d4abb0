#pragma once
// What the check can find on a line, one table of names for the text, the JSON and --fail-on.

#include <array>
#include <bitset>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace macbatch {

enum class FindingKind {
  notAddress,
  repeated,
  multicast,
  broadcast,
  zero,
  iana,
  local,
  unregistered,
  blockOwner,
  ledgerHeld,
  ledgerReleased,
};

struct FindingKindName {
  FindingKind kind;
  std::string_view name;
  bool failsByDefault;
};

inline constexpr std::array<FindingKindName, 11> findingKindNames{{
    {FindingKind::notAddress, "not-address", true},
    {FindingKind::repeated, "repeated", true},
    {FindingKind::multicast, "multicast", true},
    {FindingKind::broadcast, "broadcast", true},
    {FindingKind::zero, "zero", true},
    {FindingKind::iana, "iana", false},
    {FindingKind::local, "local", false},
    {FindingKind::unregistered, "unregistered", false},
    {FindingKind::blockOwner, "block-owner", false},
    {FindingKind::ledgerHeld, "ledger-held", false},
    {FindingKind::ledgerReleased, "ledger-released", false},
}};

std::string_view findingKindName(FindingKind kind);

// The kinds that make the check fail.
using FindingKinds = std::bitset<findingKindNames.size()>;
FindingKinds defaultFailingKinds();

// "KIND,KIND,...", names from the table; an empty text is no kind. The error names the word and
// lists the choices.
std::variant<FindingKinds, std::string> parseFindingKinds(std::string_view text);

}  // namespace macbatch
