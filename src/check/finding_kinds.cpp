#include "check/finding_kinds.h"

#include "core/quoted_text.h"

namespace macbatch {

std::string_view findingKindName(FindingKind kind) {
  return findingKindNames[static_cast<std::size_t>(kind)].name;
}

FindingKinds defaultFailingKinds() {
  FindingKinds kinds;
  for (const FindingKindName& entry : findingKindNames)
    kinds[static_cast<std::size_t>(entry.kind)] = entry.failsByDefault;
  return kinds;
}

std::variant<FindingKinds, std::string> parseFindingKinds(std::string_view text) {
  FindingKinds kinds;
  if (text.empty()) return kinds;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view word = text.substr(0, comma);
    bool known = false;
    for (const FindingKindName& entry : findingKindNames) {
      if (entry.name != word) continue;
      kinds[static_cast<std::size_t>(entry.kind)] = true;
      known = true;
    }
    if (!known) {
      std::string choices;
      for (const FindingKindName& entry : findingKindNames) {
        choices += choices.empty() ? "" : ", ";
        choices += entry.name;
      }
      return quotedText(word) + " is not a kind (" + choices + ")";
    }
    if (comma == std::string_view::npos) return kinds;
    text.remove_prefix(comma + 1);
  }
}

}  // namespace macbatch
