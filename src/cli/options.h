#pragma once
// The command line: its declaration (CLI11) and the plain options it gives.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "batch/address_template.h"
#include "batch/shard.h"
#include "check/finding_kinds.h"
#include "core/address_kind.h"
#include "core/mac_address.h"
#include "core/mac_block.h"
#include "update/registry_export.h"

namespace macbatch {

enum class Command {
  generate,
  lookup,
  listVendors,
  listPresets,
  registryUpdate,
  registryInfo,
  registryChanges,
  registryExport,
  ledger,
  check,
};

enum class LedgerAction { init, allocate, release, import, status, find, exportUnits, log };

// A `ledger` subcommand; the print options of `allocate` are CliOptions' own.
struct LedgerOptions {
  LedgerAction action = LedgerAction::status;
  std::string location;  // a file, or a postgresql:// URI
  std::vector<MacBlock> blocks;
  bool randomOrder = false;
  std::uint64_t step = 1;
  std::optional<std::uint64_t> reuseAfterDays;  // init: none, never reissue a released unit
  std::uint64_t count = 1;
  std::optional<std::string> tagsFile;
  std::optional<std::string> tag;  // allocate: the batch's; release: whose units to return
  bool again = false;
  bool once = false;  // allocate: a tag that holds units already is answered with them
  std::optional<std::uint64_t> warnBelow;
  bool allAddresses = false;
  std::vector<std::string> items;  // release: addresses; find: addresses or tags
  std::optional<std::int64_t> batch;
  std::string file;  // import
  bool json = false;
  std::string commandLine;  // for the audit log, any password masked
};

// `check`: the lists to read and what fails the check.
struct CheckOptions {
  std::vector<std::string> files;  // none, or "-": standard input
  FindingKinds failOn = defaultFailingKinds();
  std::optional<std::string> ledger;  // a file, or a postgresql:// URI
  bool json = false;
};

// A text given on the command line, or "@FILE" for a file's contents.
struct TextArgument {
  std::string value;  // the text itself, or the file's name when fromFile
  bool fromFile = false;
};

struct CliOptions {
  Command command = Command::generate;

  // What to make.
  std::uint64_t count = 20;
  std::optional<std::string> vendor;  // organisation names containing this text
  std::vector<std::uint32_t> ouis;    // in the order given, repeats included
  std::vector<MacBlock> blocks;       // beside the prefixes
  bool local = false;
  std::optional<SlapQuadrant> slap;  // --local --slap: one 802c quadrant; none for any
  bool allowDuplicates = false;
  bool multicast = false;  // --oui may name a prefix with the group bit
  std::vector<std::string> excludeFiles;
  std::optional<std::uint64_t> seed;
  Shard shard;                               // --shard; the whole batch when not given
  std::string vendorFilter;                  // --list-vendors; empty lists all
  std::vector<std::string> lookupAddresses;  // --lookup; empty reads standard input

  // How to print it.
  MacFormat format = MacFormat::colon;
  bool lowerCase = false;
  std::optional<std::string> separator;  // --joined; absent: one address a line
  bool wrap = false;                     // also set by --prefix and --suffix
  std::optional<TextArgument> prefix;    // absent: the window's prefix script
  std::optional<TextArgument> suffix;    // absent: the window's suffix script
  bool crlf = false;
  bool showVendor = false;
  bool showKind = false;  // --kind, beside --lookup's or --show-vendor's organisation
  bool json = false;
  bool binary = false;                           // --format binary: six bytes an address
  std::optional<TextArgument> addressTemplate;  // --template
  std::optional<std::string> preset;
  std::vector<TemplateSetting> settings;  // --set NAME=VALUE, in the order given

  // Where from and to.
  std::optional<std::string> registryDirectory;
  std::optional<std::string> outputFile;

  // registry update
  std::optional<std::string> updateFrom;  // a mirror's URL or a local folder
  bool force = false;                     // take files with far fewer rows than the copy in use

  // registry export
  ExportFormat exportFormat = ExportFormat::manuf;

  LedgerOptions ledger;
  CheckOptions check;
};

inline constexpr int exitSuccess = 0;
inline constexpr int exitFailure = 1;  // a request that cannot be met
inline constexpr int exitUsage = 2;    // a command line that cannot be read
inline constexpr int exitRecordedUnwritten = 3;  // ledger allocate: recorded, but the output failed

// --help, --version or a usage error: what to print, and the exit code.
struct EarlyExit {
  int exitCode = exitSuccess;
  std::string standardOutput;
  std::string standardError;
};

// `arguments` without the program's name, in UTF-8.
std::variant<CliOptions, EarlyExit> parseOptions(const std::vector<std::string>& arguments);

}  // namespace macbatch
