#include "batch/lookup_command.h"

#include "batch/address_description.h"
#include "batch/address_list.h"
#include "core/quoted_text.h"

namespace macbatch {
namespace {

// False when `text` is not an address.
bool lookUpOne(std::string_view text, const Registry& registry, const LookupLayout& layout,
               BufferedWriter& out) {
  const std::optional<MacAddress> address = parseMacAddress(text);
  if (!address) return false;
  std::string& buffer = out.buffer();
  appendMacAddress(buffer, *address, layout.format, layout.lowerCase);
  buffer += '\t';
  buffer += describeAddress(*address, registry);
  if (layout.showKind) {
    buffer += '\t';
    appendKindText(buffer, *address, registryMatch(*address, registry));
  }
  buffer += layout.lineEnd;
  out.flushWhenFull();
  return true;
}

std::string notAnAddress(std::string_view text) { return quotedInput(text) + " is not an address"; }

}  // namespace

bool lookUpAddresses(const std::vector<std::string>& inputs, const Registry& registry,
                     const LookupLayout& layout, BufferedWriter& out, std::vector<std::string>& errors) {
  bool allRead = true;
  for (const std::string& input : inputs) {
    if (out.stopped()) break;
    if (!lookUpOne(input, registry, layout, out)) {
      errors.push_back("--lookup: " + quotedInput(input) + " is not an address");
      allRead = false;
    }
  }
  return allRead;
}

std::optional<std::string> lookUpLine(std::string_view line, const Registry& registry,
                                      const LookupLayout& layout, BufferedWriter& out) {
  const std::string_view text = trimmedLine(line);
  if (text.empty() || lookUpOne(text, registry, layout, out)) return std::nullopt;
  return notAnAddress(text);
}

std::variant<std::optional<AddressOwner>, std::string> lookUpOwner(std::string_view text,
                                                                   const Registry& registry) {
  const std::string_view trimmed = trimmedLine(text);
  const std::optional<MacAddress> address = parseMacAddress(trimmed);
  if (!address) return notAnAddress(trimmed);
  const std::optional<Assignment> assignment = ownerAssignment(*address, registry);
  if (!assignment) return std::nullopt;
  return AddressOwner{std::string(assignment->organisation), assignmentBlockText(*assignment)};
}

std::string assignmentBlockText(const Assignment& assignment, bool lowerCase) {
  std::string text = formatMacAddress(assignment.base, MacFormat::colon, lowerCase);
  const std::size_t octets = (assignment.prefixBits + 7u) / 8u;
  text.resize(octets * 3 - 1);
  return text + "/" + std::to_string(assignment.prefixBits);
}

std::size_t listVendors(std::string_view filter, const Registry& registry, const LookupLayout& layout,
                        BufferedWriter& out) {
  const std::vector<Assignment> matches = registry.matching(filter);
  for (const Assignment& assignment : matches) {
    if (out.stopped()) break;
    std::string& buffer = out.buffer();
    buffer += assignmentBlockText(assignment, layout.lowerCase);
    buffer += '\t';
    buffer += assignment.organisation;
    buffer += layout.lineEnd;
    out.flushWhenFull();
  }
  return matches.size();
}

}  // namespace macbatch
