#include "update/registry_files.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace macbatch {
namespace {

std::string_view firstLine(std::string_view text) {
  constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
  if (text.starts_with(byteOrderMark)) text.remove_prefix(byteOrderMark.size());
  return text.substr(0, text.find_first_of("\r\n"));
}

std::string shownLine(std::string_view line) {
  constexpr std::size_t longest = 80;
  std::string shown;
  for (const char c : line.substr(0, longest)) shown += (c >= 0x20 && c < 0x7F) ? c : '?';
  if (line.size() > longest) shown += "...";
  return "'" + shown + "'";
}

std::size_t distinctAssignments(const std::vector<RegistryCsvRow>& rows) {
  std::vector<std::uint64_t> prefixes;
  prefixes.reserve(rows.size());
  for (const RegistryCsvRow& row : rows) prefixes.push_back(row.prefix);
  std::sort(prefixes.begin(), prefixes.end());
  return static_cast<std::size_t>(std::unique(prefixes.begin(), prefixes.end()) - prefixes.begin());
}

}  // namespace

std::variant<CheckedFile, std::string> checkRegistryFile(std::string_view text, const RegistryFile& file,
                                                         std::size_t previousRows, bool force) {
  const std::string name(file.name);
  if (text.empty()) return name + ": is empty";
  const std::string_view header = firstLine(text);
  if (header != registryHeader) {
    return name + ": the header is " + shownLine(header) + ", not '" + std::string(registryHeader) + "'";
  }
  auto parsed = parseRegistryCsv(text, file.kind, name, RegistryRows::whole);
  if (const auto* error = std::get_if<RegistryError>(&parsed)) return describeRegistryError(*error);
  const std::size_t rows = distinctAssignments(std::get<std::vector<RegistryCsvRow>>(parsed));
  if (!force && rows * 100 < previousRows * keptRowsPercent) {
    return name + ": " + std::to_string(rows) + " rows, fewer than " + std::to_string(keptRowsPercent) +
           " % of the " + std::to_string(previousRows) + " rows of the copy in use (--force takes it anyway)";
  }
  return CheckedFile{rows};
}

}  // namespace macbatch
