#include "check/list_check.h"

#include "batch/address_description.h"
#include "batch/address_list.h"
#include "core/address_kind.h"
#include "core/quoted_text.h"
#include "files/line_reader.h"

namespace macbatch {
namespace {

std::string matchWords(const Assignment& assignment) {
  return registryMatchName(assignment) + " " + quotedText(assignment.organisation);
}

}  // namespace

void ListCheck::report(FindingKind kind, Place place, MacAddress address, std::string detail) {
  ++counts_.findings[static_cast<std::size_t>(kind)];
  sink_.report(Finding{kind, place, address, std::move(detail), std::nullopt});
}

void ListCheck::checkLine(std::uint32_t source, std::uint64_t line, std::string_view text) {
  ++counts_.lines;
  text = trimmedLine(text);
  if (text.empty()) return;
  const Place place{source, line};
  const std::optional<MacAddress> address = parseMacAddress(text);
  if (!address) {
    ++counts_.findings[static_cast<std::size_t>(FindingKind::notAddress)];
    sink_.report(Finding{FindingKind::notAddress, place, std::nullopt, std::string(text), std::nullopt});
    return;
  }
  ++counts_.addresses;
  const std::optional<Place> first = places_.seen(*address, place);
  if (first) {
    ++counts_.findings[static_cast<std::size_t>(FindingKind::repeated)];
    sink_.report(Finding{FindingKind::repeated, place, *address, {}, *first});
  }
  checkKind(place, *address);
  // The ledger is asked once per address: a repeat points at the first place, which has the answer.
  if (ledger_ == nullptr || first) return;
  switch (ledger_->holding(*address)) {
    case LedgerHolding::held:
      report(FindingKind::ledgerHeld, place, *address);
      break;
    case LedgerHolding::released:
      report(FindingKind::ledgerReleased, place, *address);
      break;
    case LedgerHolding::none:
      break;
  }
}

void ListCheck::checkKind(Place place, MacAddress address) {
  const AddressKind kind = addressKind(address);
  if (kind.zero) return report(FindingKind::zero, place, address);
  if (kind.broadcast) return report(FindingKind::broadcast, place, address);
  if (kind.multicast) report(FindingKind::multicast, place, address);
  if (kind.iana) report(FindingKind::iana, place, address, std::string(*kind.iana));
  if (kind.multicast) return;
  if (kind.local) {
    std::string detail(slapQuadrantName(*kind.quadrant));
    if (const std::optional<Assignment> match = registryMatch(address, registry_).assignment) {
      detail += ' ';
      detail += matchWords(*match);
    }
    return report(FindingKind::local, place, address, std::move(detail));
  }
  if (!kind.iana) checkRegistry(place, address);
}

void ListCheck::checkRegistry(Place place, MacAddress address) {
  const std::optional<Assignment> match = registry_.lookup(address);
  if (!match) return report(FindingKind::unregistered, place, address);
  if (match->kind == RegistryKind::maL) return;
  // A lookup by the first 24 bits alone names the owner of the surrounding MA-L, often the
  // registration authority itself, not the block's.
  const std::optional<Assignment> outer = registry_.lookup(address, RegistryKind::maL);
  if (outer && outer->organisation != match->organisation) {
    report(FindingKind::blockOwner, place, address, matchWords(*match) + ", " + matchWords(*outer));
  }
}

FileResult<void> ListCheck::checkInput(std::uint32_t source, InputStream& input) {
  LineReader reader(input);
  std::string line;
  for (std::uint64_t number = 1;; ++number) {
    const FileResult<LineStatus> status = reader.next(line);
    if (!status) return status.error();
    if (*status == LineStatus::end) return {};
    checkLine(source, number, line);
  }
}

CheckCounts ListCheck::counts() const {
  CheckCounts counts = counts_;
  counts.distinct = places_.size();
  return counts;
}

}  // namespace macbatch
