#include "update/registry_changes.h"

#include <algorithm>
#include <charconv>

#include "core/mac_block.h"

namespace macbatch {
namespace {

constexpr std::array<RegistryKind, 5> allRegistries = {RegistryKind::maL, RegistryKind::maM, RegistryKind::maS,
                                                       RegistryKind::iab, RegistryKind::cid};
constexpr std::array<ChangeKind, 3> allChangeKinds = {ChangeKind::added, ChangeKind::withdrawn, ChangeKind::renamed};

std::uint64_t prefixOf(const Assignment& assignment) { return assignment.base >> (48 - assignment.prefixBits); }

std::string hexPrefix(std::uint64_t prefix, std::size_t digits) {
  constexpr std::string_view hex = "0123456789ABCDEF";
  std::string text(digits, '0');
  for (std::size_t at = digits; at-- > 0; prefix >>= 4) text[at] = hex[prefix & 0xF];
  return text;
}

std::vector<std::string_view> tabFields(std::string_view line) {
  std::vector<std::string_view> fields;
  while (true) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

std::variant<RegistryChange, std::string> parseChangeLine(std::string_view line) {
  const std::vector<std::string_view> fields = tabFields(line);
  if (fields.size() < 4 || fields.size() > 5) return std::string("expected 4 or 5 fields split by tabs");
  RegistryChange change{};
  const auto registry = std::find_if(allRegistries.begin(), allRegistries.end(),
                                     [&](RegistryKind kind) { return registryName(kind) == fields[0]; });
  if (registry == allRegistries.end()) return std::string("no registry is named so");
  change.registry = *registry;
  const auto kind = std::find_if(allChangeKinds.begin(), allChangeKinds.end(),
                                 [&](ChangeKind one) { return changeKindName(one) == fields[1]; });
  if (kind == allChangeKinds.end()) return std::string("no change is named so");
  change.kind = *kind;
  const std::string_view hex = fields[2];
  const auto [end, error] = std::from_chars(hex.data(), hex.data() + hex.size(), change.prefix, 16);
  if (error != std::errc() || end != hex.data() + hex.size() ||
      hex.size() != registryPrefixBits(change.registry) / 4u) {
    return std::string("the assignment is not the registry's number of hex digits");
  }
  change.organisation = fields[3];
  if ((fields.size() == 5) != (change.kind == ChangeKind::renamed)) {
    return std::string("a rename, and only a rename, has the name before");
  }
  if (fields.size() == 5) change.previous = fields[4];
  return change;
}

}  // namespace

std::string_view changeKindName(ChangeKind kind) {
  switch (kind) {
    case ChangeKind::added:
      return "new";
    case ChangeKind::withdrawn:
      return "withdrawn";
    case ChangeKind::renamed:
      return "renamed";
  }
  return "";
}

std::vector<RegistryChange> compareRegistries(const Registry& before, const Registry& after) {
  std::vector<RegistryChange> changes;
  for (const RegistryKind registry : allRegistries) {
    const std::vector<Assignment> old = before.assignments(registry);
    const std::vector<Assignment> now = after.assignments(registry);
    // Both in prefix order: one pass, as a merge.
    auto o = old.begin();
    auto n = now.begin();
    while (o != old.end() || n != now.end()) {
      if (n == now.end() || (o != old.end() && prefixOf(*o) < prefixOf(*n))) {
        changes.push_back({registry, ChangeKind::withdrawn, prefixOf(*o), std::string(o->organisation), {}});
        ++o;
      } else if (o == old.end() || prefixOf(*n) < prefixOf(*o)) {
        changes.push_back({registry, ChangeKind::added, prefixOf(*n), std::string(n->organisation), {}});
        ++n;
      } else {
        if (o->organisation != n->organisation) {
          changes.push_back({registry, ChangeKind::renamed, prefixOf(*n), std::string(n->organisation),
                             std::string(o->organisation)});
        }
        ++o;
        ++n;
      }
    }
  }
  return changes;
}

std::array<ChangeCounts, 5> countChanges(const std::vector<RegistryChange>& changes) {
  std::array<ChangeCounts, 5> counts{};
  for (const RegistryChange& change : changes) {
    ChangeCounts& count = counts[static_cast<std::size_t>(change.registry)];
    switch (change.kind) {
      case ChangeKind::added:
        ++count.added;
        break;
      case ChangeKind::withdrawn:
        ++count.withdrawn;
        break;
      case ChangeKind::renamed:
        ++count.renamed;
        break;
    }
  }
  return counts;
}

std::string changedBlock(const RegistryChange& change) {
  const std::uint8_t bits = registryPrefixBits(change.registry);
  const MacAddress first = change.prefix << (48 - bits);
  return formatMacBlock({first, first | ((MacAddress{1} << (48 - bits)) - 1)});
}

std::string changesFileText(const std::vector<RegistryChange>& changes) {
  std::string text;
  for (const RegistryChange& change : changes) {
    text.append(registryName(change.registry)).append("\t").append(changeKindName(change.kind)).append("\t");
    text += hexPrefix(change.prefix, registryPrefixBits(change.registry) / 4u) + "\t" + change.organisation;
    if (change.kind == ChangeKind::renamed) text += "\t" + change.previous;
    text += "\n";
  }
  return text;
}

std::variant<std::vector<RegistryChange>, std::string> parseChangesFile(std::string_view text) {
  std::vector<RegistryChange> changes;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return "line " + std::to_string(lineNumber) + ": cut short";
    auto change = parseChangeLine(text.substr(0, end));
    if (auto* reason = std::get_if<std::string>(&change)) return "line " + std::to_string(lineNumber) + ": " + *reason;
    changes.push_back(std::get<RegistryChange>(std::move(change)));
    text.remove_prefix(end + 1);
  }
  return changes;
}

}  // namespace macbatch
