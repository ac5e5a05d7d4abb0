#pragma once
// The IEEE registries of MAC address blocks (MA-L, MA-M, MA-S, IAB) and who each block belongs to,
// and the IEEE's Company IDs (CID): 24-bit prefixes in the locally administered space.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/mac_address.h"
#include "core/registry_data.h"

namespace macbatch {

enum class RegistryKind { maL, maM, maS, iab, cid };

// "MA-L", "MA-M", "MA-S", "IAB" or "CID", as the registry files spell it.
std::string_view registryName(RegistryKind kind);

// The length of the registry's prefixes: 24, 28 or 36 bits.
std::uint8_t registryPrefixBits(RegistryKind kind);

struct Assignment {
  MacAddress base;          // the prefix followed by zero bits
  std::uint8_t prefixBits;  // 24, 28 or 36 (a CID: 24)
  RegistryKind kind;
  std::string_view organisation;  // UTF-8, trimmed; points into the registry's storage
};

// line 0: the file itself (missing, unreadable)
struct RegistryError {
  std::string file;
  std::size_t line;
  std::string reason;
};

// "FILE:LINE: reason", or "FILE: reason" for the file itself.
std::string describeRegistryError(const RegistryError& error);

// A data row of a registry file: the assignment as a number (6, 7 or 9 hex digits) and its
// organisation, whose control characters have become spaces and whose ends are trimmed.
struct RegistryCsvRow {
  std::uint64_t prefix;
  std::string organisation;
};

// How much of a row must be there. A download takes only `whole` rows: a transfer cut short inside
// the last row would otherwise pass for a file with one name shortened.
enum class RegistryRows {
  asFound,  // at least registry, assignment and organisation
  whole,    // every column of the header, and the file ends with a line end
};

// Reads the text of one registry file of the given kind; `fileName` only names it in errors. The
// header line is skipped, blank lines are ignored, a UTF-8 byte order mark is allowed. Rows come
// back in file order, repeated assignments included. `postalAddresses`, where given, gets each row's
// organisation address (the fourth column, cleaned as the name is; empty where missing), in step
// with the rows: only an export asks for them, as a Registry keeps none.
std::variant<std::vector<RegistryCsvRow>, RegistryError> parseRegistryCsv(
    std::string_view csv, RegistryKind kind, std::string_view fileName, RegistryRows rows = RegistryRows::asFound,
    std::vector<std::string>* postalAddresses = nullptr);

class Registry {
 public:
  // Rows per registry, in the order of RegistryKind, and the CID list's rows where the copy has one.
  // Of rows with the same assignment the first is kept; names longer than 65535 bytes are cut at a
  // character boundary.
  explicit Registry(std::array<std::vector<RegistryCsvRow>, 4> rowsByKind,
                    std::optional<std::vector<RegistryCsvRow>> cidRows = std::nullopt);

  // The registries compiled into the program (see tools/make_registry.py).
  static const Registry& builtIn();

  // The texts of the four files (oui.csv, mam.csv, oui36.csv, iab.csv), in the order of
  // RegistryKind, and cid.csv where the copy has it; reading them is the update layer's
  // (update/registry_copies.h). A row that is not a registry row gives an error naming the file, by
  // its given name, and the line.
  struct FileText {
    std::string name;
    std::string_view csv;
  };
  static std::variant<Registry, RegistryError> fromFiles(const std::array<FileText, 4>& files,
                                                         const std::optional<FileText>& cid = std::nullopt);

  // The tables as bytes that fromIndex reads back without parsing any CSV: an update writes them
  // beside the files, so that a run starts about as fast with a copy as with the built-in tables.
  std::string index() const;
  // nullopt for bytes that are not an index of this version's, or a damaged one. The registry keeps
  // the bytes, its names among them.
  static std::optional<Registry> fromIndex(std::string bytes);

  // The longest assignment that covers the address, across all five registries. A CID names only
  // locally administered addresses (whatever a CID list holds), where no MA-L, MA-M, MA-S or IAB
  // block lies but a few historic MA-L ones, which come first.
  std::optional<Assignment> lookup(MacAddress address) const;
  // The assignment of one registry that covers the address.
  std::optional<Assignment> lookup(MacAddress address, RegistryKind kind) const;

  // Whether the copy has a CID list (an empty one counts); the built-in copy has none.
  bool hasCidList() const { return cidListed_; }

  // Every assignment of one registry, in prefix order.
  std::vector<Assignment> assignments(RegistryKind kind) const;

  // The MA-L assignments whose organisation contains `text` in any case (see
  // core/case_fold.h; empty matches all), in prefix order.
  std::vector<Assignment> maLMatching(std::string_view text) const;

  // The assignments of MA-L, MA-M, MA-S and IAB whose organisation contains `text` (as maLMatching),
  // by base address; a block comes before the longer blocks that lie inside it. CIDs are not among
  // them: a CID is no block of addresses to draw from.
  std::vector<Assignment> matching(std::string_view text) const;

  std::size_t size() const;
  std::size_t size(RegistryKind kind) const;

 private:
  struct OwnedTables;

  Registry() = default;

  void appendMatching(RegistryKind kind, std::string_view text, std::vector<Assignment>& matches) const;

  // Spans into the compiled-in data, or into *owned_ for a registry made at run time; the owned
  // tables never move, so a Registry can be moved and copied freely.
  RegistryTables tables_;
  std::shared_ptr<const OwnedTables> owned_;
  bool cidListed_ = false;
};

}  // namespace macbatch
