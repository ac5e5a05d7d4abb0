#include "update/registry_export.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/csv_field.h"
#include "core/mac_block.h"
#include "core/utf8.h"

namespace macbatch {
namespace {

struct FormatName {
  std::string_view name;
  ExportFormat format;
};

constexpr std::array<FormatName, 3> formatNames = {{
    {"manuf", ExportFormat::manuf},
    {"nmap", ExportFormat::nmap},
    {"csv", ExportFormat::csv},
}};

constexpr std::array<RegistryKind, 5> allRegistries = {RegistryKind::maL, RegistryKind::maM, RegistryKind::maS,
                                                       RegistryKind::iab, RegistryKind::cid};

std::vector<Assignment> everyAssignment(const Registry& registry) {
  std::vector<Assignment> all;
  for (const RegistryKind kind : allRegistries) {
    const std::vector<Assignment> some = registry.assignments(kind);
    all.insert(all.end(), some.begin(), some.end());
  }
  std::stable_sort(all.begin(), all.end(), [](const Assignment& a, const Assignment& b) {
    return a.base != b.base ? a.base < b.base : a.prefixBits < b.prefixBits;
  });
  return all;
}

std::string hexDigits(const Assignment& assignment) {
  constexpr std::string_view hex = "0123456789ABCDEF";
  const std::size_t digits = assignment.prefixBits / 4u;
  std::string text(digits, '0');
  std::uint64_t prefix = assignment.base >> (48 - assignment.prefixBits);
  for (std::size_t at = digits; at-- > 0; prefix >>= 4) text[at] = hex[prefix & 0xF];
  return text;
}

bool isShortNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// A first word with letters beyond ASCII gets the hex digits: cut to ASCII, "Société" would read "Socit".
std::string shortName(const Assignment& assignment) {
  constexpr std::size_t longest = 8;
  std::string name;
  for (const char c : assignment.organisation) {
    if (c == ' ' || c == ',') {
      if (!name.empty()) break;
      continue;
    }
    if (static_cast<unsigned char>(c) >= 0x80) return hexDigits(assignment);
    if (isShortNameCharacter(c) && name.size() < longest) name += c;
  }
  return name.empty() ? hexDigits(assignment) : name;
}

void appendManufLine(std::string& out, const Assignment& assignment) {
  if (assignment.prefixBits == 24) {
    out += formatMacAddress(assignment.base, MacFormat::colon).substr(0, 8);
  } else {
    out += formatMacAddress(assignment.base, MacFormat::colon) + "/" + std::to_string(assignment.prefixBits);
  }
  std::string longName(assignment.organisation);
  longName.erase(std::remove(longName.begin(), longName.end(), '#'), longName.end());
  const std::string shortText = shortName(assignment);
  out += "\t" + shortText + "\t" + (longName.empty() ? shortText : longName) + "\n";
}

// nmap 7.93 reads its prefix file with a 128-byte line buffer and aborts on a longer line or a
// prefix with no name after it, so a long name is cut at a character's end and a missing one
// becomes the prefix's digits, as in the manuf file.
void appendNmapLine(std::string& out, const Assignment& assignment) {
  constexpr std::size_t longestLine = 126;  // without the line end
  const std::string digits = hexDigits(assignment);
  const std::string_view name = assignment.organisation.empty() ? std::string_view(digits)
                                                                : std::string_view(assignment.organisation);
  const std::size_t room = longestLine - digits.size() - 1;
  std::size_t kept = 0;
  while (kept < name.size()) {
    const std::size_t length = std::max<std::size_t>(utf8::characterLength(name, kept), 1);
    if (kept + length > room) break;
    kept += length;
  }
  out += digits + " " + std::string(name.substr(0, kept)) + "\n";
}

void appendCsvLine(std::string& out, const Assignment& assignment, const PostalAddresses* addresses) {
  const MacAddress last = assignment.base | ((MacAddress{1} << (48 - assignment.prefixBits)) - 1);
  appendCsvField(out, registryName(assignment.kind));
  out += ',';
  appendCsvField(out, hexDigits(assignment));
  out += ',';
  appendCsvField(out, formatMacBlock({assignment.base, last}));
  out += ',';
  appendCsvField(out, assignment.organisation);
  out += ',';
  if (addresses != nullptr) {
    const auto& byPrefix = (*addresses)[static_cast<std::size_t>(assignment.kind)];
    const auto found = byPrefix.find(assignment.base >> (48 - assignment.prefixBits));
    if (found != byPrefix.end()) appendCsvField(out, found->second);
  }
  out += '\n';
}

}  // namespace

std::string_view exportFormatName(ExportFormat format) {
  for (const FormatName& one : formatNames) {
    if (one.format == format) return one.name;
  }
  return "";
}

std::optional<ExportFormat> parseExportFormat(std::string_view name) {
  for (const FormatName& one : formatNames) {
    if (one.name == name) return one.format;
  }
  return std::nullopt;
}

std::string exportRegistry(const Registry& registry, ExportFormat format, const PostalAddresses* addresses) {
  std::string out;
  if (format == ExportFormat::csv) out += "Registry,Assignment,Block,Organization Name,Organization Address\n";
  for (const Assignment& assignment : everyAssignment(registry)) {
    switch (format) {
      case ExportFormat::manuf:
        appendManufLine(out, assignment);
        break;
      case ExportFormat::nmap:
        appendNmapLine(out, assignment);
        break;
      case ExportFormat::csv:
        appendCsvLine(out, assignment, addresses);
        break;
    }
  }
  return out;
}

}  // namespace macbatch
