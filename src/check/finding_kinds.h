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
  std::string_view meaning;  // for the help
};

inline constexpr std::array<FindingKindName, 11> findingKindNames{{
    {FindingKind::notAddress, "not-address", true, "the line is not an address"},
    {FindingKind::repeated, "repeated", true,
     "came before, in this file or an earlier one (first at FILE:LINE)"},
    {FindingKind::multicast, "multicast", true, "the group bit is set"},
    {FindingKind::broadcast, "broadcast", true, "FF:FF:FF:FF:FF:FF"},
    {FindingKind::zero, "zero", true, "00:00:00:00:00:00"},
    {FindingKind::iana, "iana", false, "in IANA's block 00:00:5E, with the use IANA lists (VRRP, ...)"},
    {FindingKind::local, "local", false,
     "locally administered, with its IEEE 802c quadrant (AAI, ELI, SAI, reserved)"},
    {FindingKind::unregistered, "unregistered", false, "a universal address whose prefix no registry holds"},
    {FindingKind::blockOwner, "block-owner", false,
     "in an MA-M, MA-S or IAB block not owned by its 24-bit prefix's owner"},
    {FindingKind::ledgerHeld, "ledger-held", false,
     "with --ledger: the ledger holds it (allocated or imported)"},
    {FindingKind::ledgerReleased, "ledger-released", false,
     "with --ledger: the ledger held it and released it"},
}};

std::string_view findingKindName(FindingKind kind);

// The kinds that make the check fail.
using FindingKinds = std::bitset<findingKindNames.size()>;
FindingKinds defaultFailingKinds();

// "KIND,KIND,...", names from the table; an empty text is no kind. The error names the word and
// lists the choices.
std::variant<FindingKinds, std::string> parseFindingKinds(std::string_view text);

}  // namespace macbatch
