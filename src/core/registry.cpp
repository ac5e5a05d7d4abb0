#include "core/registry.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "core/case_fold.h"
#include "core/quoted_text.h"

namespace macbatch {
namespace {

constexpr std::size_t kindCount = 5;

struct KindInfo {
  std::string_view name;
  std::uint8_t prefixBits;
};

constexpr std::array<KindInfo, kindCount> kindInfos = {{
    {"MA-L", 24},
    {"MA-M", 28},
    {"MA-S", 36},
    {"IAB", 36},
    {"CID", 24},
}};

constexpr std::array<RegistryKind, kindCount> allKinds = {RegistryKind::maL, RegistryKind::maM, RegistryKind::maS,
                                                          RegistryKind::iab, RegistryKind::cid};

// The registries of blocks to draw from, as --vendor and --list-vendors search them.
constexpr std::array<RegistryKind, 4> blockKinds = {RegistryKind::maL, RegistryKind::maM, RegistryKind::maS,
                                                    RegistryKind::iab};

// Longest prefixes first. MA-S and IAB blocks never share a prefix in the published data; should a
// download ever have both, the MA-S row wins. An MA-L row wins over a CID of the same prefix, which
// the IEEE does not assign.
constexpr std::array<RegistryKind, kindCount> longestFirst = {RegistryKind::maS, RegistryKind::iab,
                                                              RegistryKind::maM, RegistryKind::maL, RegistryKind::cid};

constexpr std::size_t indexOf(RegistryKind kind) { return static_cast<std::size_t>(kind); }

constexpr bool isKnown(RegistryKind kind) { return indexOf(kind) < kindCount; }

// ---- Reading CSV records ----

struct CsvCursor {
  std::string_view text;
  std::size_t position = 0;
  std::size_t line = 1;
};

// Consumes a line end ("\r\n", "\n" or "\r") at the cursor, if there is one.
bool consumeLineEnd(CsvCursor& cursor) {
  const std::string_view text = cursor.text;
  std::size_t& position = cursor.position;
  if (position >= text.size()) return false;
  if (text[position] == '\n') {
    ++position;
  } else if (text[position] == '\r') {
    ++position;
    if (position < text.size() && text[position] == '\n') ++position;
  } else {
    return false;
  }
  ++cursor.line;
  return true;
}

bool atFieldEnd(const CsvCursor& cursor) {
  if (cursor.position >= cursor.text.size()) return true;
  const char c = cursor.text[cursor.position];
  return c == ',' || c == '\n' || c == '\r';
}

// Reads the record at the cursor into `fields`. Returns the reason when a quote is wrong. A quote
// inside an unquoted field is taken as a plain character, as spreadsheet programs do.
std::optional<std::string_view> readRecord(CsvCursor& cursor, std::vector<std::string>& fields) {
  const std::string_view text = cursor.text;
  std::size_t& position = cursor.position;
  fields.clear();
  while (true) {
    std::string& field = fields.emplace_back();
    if (position < text.size() && text[position] == '"') {
      ++position;
      while (true) {
        if (position >= text.size()) return "a quoted field is not closed";
        if (text[position] == '"') {
          ++position;
          if (position < text.size() && text[position] == '"') {
            field += '"';
            ++position;
            continue;
          }
          break;
        }
        const std::size_t before = position;
        if (consumeLineEnd(cursor)) {
          field.append(text.substr(before, position - before));
        } else {
          field += text[position++];
        }
      }
      if (!atFieldEnd(cursor)) return "text follows a closing quote";
    } else {
      const std::size_t start = position;
      while (!atFieldEnd(cursor)) ++position;
      field.assign(text.substr(start, position - start));
    }
    if (position < text.size() && text[position] == ',') {
      ++position;
      continue;
    }
    consumeLineEnd(cursor);
    return std::nullopt;
  }
}

bool isBlank(const std::vector<std::string>& fields) { return fields.size() == 1 && fields[0].empty(); }

// ---- Organisation names ----

struct CodePoint {
  char32_t value;
  std::size_t length;  // 0: not UTF-8
};

CodePoint decodeUtf8(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    return {0, 0};
  }
  if (text.size() - at < length) return {0, 0};
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(i);
    if (next < low || next > high) return {0, 0};
    low = 0x80;
    high = 0xBF;
    value = (value << 6) | (next & 0x3Fu);
  }
  return {value, length};
}

constexpr bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Kept in step with TRIMMED_SPACES in tools/make_registry.py.
constexpr bool isTrimmedSpace(char32_t c) {
  return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// Control characters (a tab, a line break in a quoted name) become spaces, then white space is
// trimmed from both ends. nullopt when the name is not UTF-8.
std::optional<std::string> cleanOrganisation(std::string_view raw) {
  std::string cleaned;
  cleaned.reserve(raw.size());
  std::size_t keptStart = std::string::npos;
  std::size_t keptEnd = 0;
  for (std::size_t at = 0; at < raw.size();) {
    const CodePoint c = decodeUtf8(raw, at);
    if (c.length == 0) return std::nullopt;
    const bool control = isControl(c.value);
    if (control) {
      cleaned += ' ';
    } else {
      cleaned.append(raw.substr(at, c.length));
    }
    if (!control && !isTrimmedSpace(c.value)) {
      if (keptStart == std::string::npos) keptStart = cleaned.size() - c.length;
      keptEnd = cleaned.size();
    }
    at += c.length;
  }
  if (keptStart == std::string::npos) return std::string();
  return cleaned.substr(keptStart, keptEnd - keptStart);
}

// ---- Rows ----

// A value from the file, fit to quote in a message.
std::string shown(std::string_view value) {
  constexpr std::size_t longest = 24;
  std::string text = "'";
  for (std::size_t i = 0; i < value.size() && i < longest; ++i) {
    const char c = value[i];
    text += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  if (value.size() > longest) text += "...";
  return text + "'";
}

std::optional<std::uint64_t> parseAssignment(std::string_view text, std::size_t digits) {
  if (text.size() != digits) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else {
      return std::nullopt;
    }
    value = (value << 4) | digit;
  }
  return value;
}

// Why the record is not a row of the given registry, or the row.
std::variant<RegistryCsvRow, std::string> readRow(const std::vector<std::string>& fields,
                                                  const KindInfo& info) {
  if (fields.size() < 3) return "expected at least 3 columns, found " + std::to_string(fields.size());
  if (fields[0] != info.name)
    return "the registry is " + shown(fields[0]) + ", not " + std::string(info.name);
  const std::size_t digits = info.prefixBits / 4;
  const std::optional<std::uint64_t> prefix = parseAssignment(fields[1], digits);
  if (!prefix)
    return "the assignment " + shown(fields[1]) + " is not " + std::to_string(digits) + " hex digits";
  std::optional<std::string> organisation = cleanOrganisation(fields[2]);
  if (!organisation) return std::string("the organisation name is not UTF-8");
  return RegistryCsvRow{*prefix, std::move(*organisation)};
}

// ---- Lookup helpers ----

// Cuts a name to at most `limit` bytes without splitting a UTF-8 sequence.
std::string_view cutAtCharacter(std::string_view name, std::size_t limit) {
  if (name.size() <= limit) return name;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

}  // namespace

std::string_view registryName(RegistryKind kind) {
  return isKnown(kind) ? kindInfos[indexOf(kind)].name : "";
}

std::uint8_t registryPrefixBits(RegistryKind kind) { return isKnown(kind) ? kindInfos[indexOf(kind)].prefixBits : 0; }

std::string describeRegistryError(const RegistryError& error) {
  const std::string file = escapedText(error.file);
  if (error.line == 0) return file + ": " + error.reason;
  return file + ":" + std::to_string(error.line) + ": " + error.reason;
}

std::variant<std::vector<RegistryCsvRow>, RegistryError> parseRegistryCsv(std::string_view csv,
                                                                          RegistryKind kind,
                                                                          std::string_view fileName,
                                                                          RegistryRows wanted,
                                                                          std::vector<std::string>* postalAddresses) {
  const auto failure = [&](std::size_t line, std::string reason) {
    return RegistryError{std::string(fileName), line, std::move(reason)};
  };
  if (!isKnown(kind)) return failure(0, "not a known registry");
  const KindInfo& info = kindInfos[indexOf(kind)];

  constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
  if (csv.substr(0, byteOrderMark.size()) == byteOrderMark) csv.remove_prefix(byteOrderMark.size());
  if (csv.empty()) return failure(0, "is empty, not even a header line");

  CsvCursor cursor{csv};
  std::vector<std::string> fields;
  if (const auto bad = readRecord(cursor, fields)) return failure(1, std::string(*bad));
  // Each file starts with the same header; a file without it would lose its first row unseen.
  if (fields.size() < 2 || fields[0] != "Registry" || fields[1] != "Assignment") {
    return failure(1, "is not the header line (Registry,Assignment,...)");
  }
  const std::size_t columns = fields.size();

  std::vector<RegistryCsvRow> rows;
  while (cursor.position < csv.size()) {
    const std::size_t line = cursor.line;
    if (const auto bad = readRecord(cursor, fields)) return failure(line, std::string(*bad));
    if (isBlank(fields)) continue;
    if (wanted == RegistryRows::whole && fields.size() < columns) {
      return failure(line, "the row has " + std::to_string(fields.size()) + " of the header's " +
                               std::to_string(columns) + " columns: it is cut short");
    }
    auto row = readRow(fields, info);
    if (auto* reason = std::get_if<std::string>(&row)) return failure(line, std::move(*reason));
    rows.push_back(std::get<RegistryCsvRow>(std::move(row)));
    if (postalAddresses != nullptr) {
      const std::optional<std::string> address =
          fields.size() > 3 ? cleanOrganisation(fields[3]) : std::optional<std::string>("");
      if (!address) return failure(line, "the organisation address is not UTF-8");
      postalAddresses->push_back(*address);
    }
  }
  if (wanted == RegistryRows::whole && csv.back() != '\n' && csv.back() != '\r') {
    return failure(cursor.line, "the file does not end with a line end: its last row may be cut short");
  }
  return rows;
}

struct Registry::OwnedTables {
  std::array<std::vector<RegistryRow>, kindCount> rows;
  std::vector<std::string> chunkTexts;
  std::vector<std::string_view> chunks;
};

Registry::Registry(std::array<std::vector<RegistryCsvRow>, 4> blockRows,
                   std::optional<std::vector<RegistryCsvRow>> cidRows)
    : cidListed_(cidRows.has_value()) {
  std::array<std::vector<RegistryCsvRow>, kindCount> rowsByKind;
  for (const RegistryKind kind : blockKinds) rowsByKind[indexOf(kind)] = std::move(blockRows[indexOf(kind)]);
  if (cidRows) rowsByKind[indexOf(RegistryKind::cid)] = std::move(*cidRows);
  auto owned = std::make_shared<OwnedTables>();
  owned->chunkTexts.emplace_back();
  for (const RegistryKind kind : allKinds) {
    std::vector<RegistryCsvRow>& rows = rowsByKind[indexOf(kind)];
    const std::uint8_t bits = kindInfos[indexOf(kind)].prefixBits;
    for (RegistryCsvRow& row : rows) row.prefix &= (std::uint64_t{1} << bits) - 1;
    std::stable_sort(rows.begin(), rows.end(),
                     [](const RegistryCsvRow& a, const RegistryCsvRow& b) { return a.prefix < b.prefix; });
    rows.erase(
        std::unique(rows.begin(), rows.end(),
                    [](const RegistryCsvRow& a, const RegistryCsvRow& b) { return a.prefix == b.prefix; }),
        rows.end());

    std::vector<RegistryRow>& table = owned->rows[indexOf(kind)];
    table.reserve(rows.size());
    for (const RegistryCsvRow& row : rows) {
      const std::string_view name =
          cutAtCharacter(row.organisation, std::numeric_limits<std::uint16_t>::max());
      if (owned->chunkTexts.back().size() + name.size() > std::numeric_limits<std::uint32_t>::max()) {
        owned->chunkTexts.emplace_back();
      }
      std::string& chunk = owned->chunkTexts.back();
      table.push_back({row.prefix, static_cast<std::uint32_t>(chunk.size()),
                       static_cast<std::uint16_t>(owned->chunkTexts.size() - 1),
                       static_cast<std::uint16_t>(name.size())});
      chunk.append(name);
    }
  }
  for (const std::string& text : owned->chunkTexts) owned->chunks.emplace_back(text);
  for (const RegistryKind kind : allKinds) tables_.rows[indexOf(kind)] = owned->rows[indexOf(kind)];
  tables_.nameChunks = owned->chunks;
  owned_ = std::move(owned);
}

const Registry& Registry::builtIn() {
  static const Registry registry = [] {
    Registry compiledIn;
    compiledIn.tables_ = builtInRegistryTables();
    return compiledIn;
  }();
  return registry;
}

std::variant<Registry, RegistryError> Registry::fromFiles(const std::array<FileText, 4>& files,
                                                         const std::optional<FileText>& cid) {
  std::array<std::vector<RegistryCsvRow>, 4> rowsByKind;
  for (const RegistryKind kind : blockKinds) {
    const FileText& file = files[indexOf(kind)];
    auto rows = parseRegistryCsv(file.csv, kind, file.name);
    if (auto* error = std::get_if<RegistryError>(&rows)) return std::move(*error);
    rowsByKind[indexOf(kind)] = std::get<std::vector<RegistryCsvRow>>(std::move(rows));
  }
  std::optional<std::vector<RegistryCsvRow>> cidRows;
  if (cid) {
    auto rows = parseRegistryCsv(cid->csv, RegistryKind::cid, cid->name);
    if (auto* error = std::get_if<RegistryError>(&rows)) return std::move(*error);
    cidRows = std::get<std::vector<RegistryCsvRow>>(std::move(rows));
  }
  return Registry(std::move(rowsByKind), std::move(cidRows));
}

namespace {

// The index: this tag, the row count of each registry, the names' length and whether there is a
// CID list (8 bytes each, the machine's order), the rows as RegistryRow holds them (from byte 96, so
// aligned for it), then the names. Written and read on one machine; read in place, without a copy.
// The tag names the layout: an index of another layout is not read, and the files are parsed.
constexpr std::string_view indexTag = "macbatch registry index 2\n";
constexpr std::size_t indexHeaderWords = kindCount + 2;
constexpr std::size_t indexRowsAt = 96;
static_assert(indexTag.size() + indexHeaderWords * sizeof(std::uint64_t) <= indexRowsAt);
static_assert(sizeof(RegistryRow) == 16 && indexRowsAt % alignof(RegistryRow) == 0);

template <class T>
void appendBytes(std::string& bytes, const T& value) {
  bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

std::string Registry::index() const {
  std::string names;
  std::string rows;
  std::array<std::uint64_t, kindCount> counts{};
  for (const RegistryKind kind : allKinds) {
    counts[indexOf(kind)] = tables_.rows[indexOf(kind)].size();
    for (const RegistryRow& row : tables_.rows[indexOf(kind)]) {
      const std::string_view name = tables_.nameChunks[row.nameChunk].substr(row.nameOffset, row.nameLength);
      appendBytes(rows, RegistryRow{row.prefix, static_cast<std::uint32_t>(names.size()), 0, row.nameLength});
      names.append(name);
    }
  }
  std::string bytes(indexTag);
  for (const std::uint64_t count : counts) appendBytes(bytes, count);
  appendBytes(bytes, static_cast<std::uint64_t>(names.size()));
  appendBytes(bytes, static_cast<std::uint64_t>(cidListed_ ? 1 : 0));
  bytes.resize(indexRowsAt, '\0');
  return bytes + rows + names;
}

std::optional<Registry> Registry::fromIndex(std::string whole) {
  if (whole.size() < indexRowsAt || !whole.starts_with(indexTag)) return std::nullopt;
  std::array<std::uint64_t, indexHeaderWords> counts{};  // and the names' length and the CID flag
  std::memcpy(counts.data(), whole.data() + indexTag.size(), sizeof counts);
  const std::uint64_t namesLength = counts[kindCount];
  const std::uint64_t cidListed = counts[kindCount + 1];
  if (cidListed > 1 || (cidListed == 0 && counts[indexOf(RegistryKind::cid)] != 0)) return std::nullopt;
  const std::size_t rowBytes = whole.size() - indexRowsAt;
  std::uint64_t rowCount = 0;
  for (std::size_t kind = 0; kind < kindCount; ++kind) {
    if (counts[kind] > rowBytes / sizeof(RegistryRow)) return std::nullopt;
    rowCount += counts[kind];
  }
  if (rowCount > rowBytes / sizeof(RegistryRow) || rowBytes - rowCount * sizeof(RegistryRow) != namesLength)
    return std::nullopt;
  auto owned = std::make_shared<OwnedTables>();
  owned->chunkTexts.push_back(std::move(whole));
  const std::string& kept = owned->chunkTexts.back();
  owned->chunks.push_back(std::string_view(kept).substr(kept.size() - static_cast<std::size_t>(namesLength)));
  // The allocation holds the rows as objects of their own (an implicit-lifetime type), aligned.
  const auto* row = reinterpret_cast<const RegistryRow*>(kept.data() + indexRowsAt);
  Registry registry;
  for (const RegistryKind kind : allKinds) {
    const std::uint8_t bits = kindInfos[indexOf(kind)].prefixBits;
    const std::span<const RegistryRow> rows(row, static_cast<std::size_t>(counts[indexOf(kind)]));
    // Sorted, unique, in range: lookups search the rows by halves and cut names by these numbers.
    for (std::size_t at = 0; at < rows.size(); ++at) {
      if ((at > 0 && rows[at - 1].prefix >= rows[at].prefix) || rows[at].prefix >> bits != 0 ||
          rows[at].nameChunk != 0 || std::uint64_t{rows[at].nameOffset} + rows[at].nameLength > namesLength) {
        return std::nullopt;
      }
    }
    registry.tables_.rows[indexOf(kind)] = rows;
    row += rows.size();
  }
  registry.tables_.nameChunks = owned->chunks;
  registry.owned_ = std::move(owned);
  registry.cidListed_ = cidListed == 1;
  return registry;
}

std::optional<Assignment> Registry::lookup(MacAddress address) const {
  address &= macAddressMask;
  for (const RegistryKind kind : longestFirst) {
    // A Company ID names local addresses only; a row of a universal prefix in a CID list is the
    // list's fault, and must not name a universal address.
    if (kind == RegistryKind::cid && !isLocallyAdministered(address)) continue;
    if (std::optional<Assignment> found = lookup(address, kind)) return found;
  }
  return std::nullopt;
}

std::optional<Assignment> Registry::lookup(MacAddress address, RegistryKind kind) const {
  address &= macAddressMask;
  const std::uint8_t bits = kindInfos[indexOf(kind)].prefixBits;
  const std::span<const RegistryRow> rows = tables_.rows[indexOf(kind)];
  const std::uint64_t prefix = address >> (48 - bits);
  const auto found =
      std::lower_bound(rows.begin(), rows.end(), prefix,
                       [](const RegistryRow& row, std::uint64_t value) { return row.prefix < value; });
  if (found == rows.end() || found->prefix != prefix) return std::nullopt;
  const std::string_view organisation =
      tables_.nameChunks[found->nameChunk].substr(found->nameOffset, found->nameLength);
  return Assignment{prefix << (48 - bits), bits, kind, organisation};
}

std::vector<Assignment> Registry::assignments(RegistryKind kind) const {
  std::vector<Assignment> all;
  if (isKnown(kind)) appendMatching(kind, "", all);
  return all;
}

void Registry::appendMatching(RegistryKind kind, std::string_view text,
                              std::vector<Assignment>& matches) const {
  const std::uint8_t bits = kindInfos[indexOf(kind)].prefixBits;
  for (const RegistryRow& row : tables_.rows[indexOf(kind)]) {
    const std::string_view organisation =
        tables_.nameChunks[row.nameChunk].substr(row.nameOffset, row.nameLength);
    if (containsFolded(organisation, text)) {
      matches.push_back({row.prefix << (48 - bits), bits, kind, organisation});
    }
  }
}

std::vector<Assignment> Registry::maLMatching(std::string_view text) const {
  std::vector<Assignment> matches;
  appendMatching(RegistryKind::maL, text, matches);
  return matches;
}

std::vector<Assignment> Registry::matching(std::string_view text) const {
  std::vector<Assignment> matches;
  for (const RegistryKind kind : blockKinds) appendMatching(kind, text, matches);
  std::stable_sort(matches.begin(), matches.end(), [](const Assignment& a, const Assignment& b) {
    return a.base != b.base ? a.base < b.base : a.prefixBits < b.prefixBits;
  });
  return matches;
}

std::size_t Registry::size() const {
  std::size_t total = 0;
  for (const std::span<const RegistryRow> rows : tables_.rows) total += rows.size();
  return total;
}

std::size_t Registry::size(RegistryKind kind) const {
  return isKnown(kind) ? tables_.rows[indexOf(kind)].size() : 0;
}

}  // namespace macbatch
