#pragma once
// The copy in use written for other programs: Wireshark's manuf file, nmap's nmap-mac-prefixes, or
// one CSV of every assignment.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/registry.h"

namespace macbatch {

enum class ExportFormat { manuf, nmap, csv };

// "manuf", "nmap", "csv": the one table of the names --format takes.
std::string_view exportFormatName(ExportFormat format);
std::optional<ExportFormat> parseExportFormat(std::string_view name);

// The organisations' postal addresses, per registry (in the order of RegistryKind) by prefix, where
// the copy's files are at hand; a Registry keeps none.
using PostalAddresses = std::array<std::unordered_map<std::uint64_t, std::string>, 5>;

// Every assignment of the five registries, by base address, a block before the longer blocks that
// lie inside it; lines end with "\n".
//
// manuf: "00:00:0C<TAB>SHORT<TAB>LONG" for a 24-bit prefix, "00:55:DA:50:00:00/28<TAB>SHORT<TAB>LONG"
// for a longer one. SHORT is the name's first word in letters, digits and '-', at most 8 of
// them (Wireshark shows it before the address's own octets), else (none, or letters beyond ASCII)
// the assignment's hex digits; LONG
// is the whole name without '#', which starts a comment there.
//
// nmap: "00000C NAME", the prefix's hex digits (6, 7 or 9) without separators, then the name.
//
// csv: "Registry,Assignment,Block,Organization Name,Organization Address", then a row per assignment:
// the registry's name, its hex digits, the block (ADDRESS/LEN), the name and the postal address
// (empty without `addresses`, as for the built-in copy).
std::string exportRegistry(const Registry& registry, ExportFormat format, const PostalAddresses* addresses = nullptr);

}  // namespace macbatch
