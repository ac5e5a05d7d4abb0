#pragma once
// The copy in use written for other programs: Wireshark's manuf file, nmap's nmap-mac-prefixes, or
// one CSV of every assignment.

#include <optional>
#include <string>
#include <string_view>

#include "core/registry.h"

namespace macbatch {

enum class ExportFormat { manuf, nmap, csv };

// "manuf", "nmap", "csv": the one table of the names --format takes.
std::string_view exportFormatName(ExportFormat format);
std::optional<ExportFormat> parseExportFormat(std::string_view name);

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
// csv: "Registry,Assignment,Block,Organization Name", then a row per assignment: the registry's
// name, its hex digits, the block (ADDRESS/LEN) and the name. The registry keeps no postal address.
std::string exportRegistry(const Registry& registry, ExportFormat format);

}  // namespace macbatch
