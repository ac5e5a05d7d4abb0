#include "cli/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <map>
#include <string_view>

#include "batch/request_text.h"

#include "update/registry_files.h"
#include "cli/ledger_options.h"
#include "cli/print_options.h"
#include "ledger/location.h"
#include "core/quoted_text.h"

#ifndef MACBATCH_VERSION
#define MACBATCH_VERSION "0.0.0"
#endif

namespace macbatch {
namespace {

constexpr std::string_view programName = "macbatch-cli";
// What --lookup holds when given without an address: no argument can contain a NUL.
const std::string noLookupAddress(1, '\0');
constexpr const char* makeGroup = "What to make";
constexpr const char* sourceGroup = "Where from and to";

CLI::Validator wholeNumber(std::string what) {
  return CLI::Validator(
      [what](std::string& text) {
        return parseWholeNumber(text) ? std::string() : quotedText(text) + " is not " + what;
      },
      "", "");
}

const CLI::Validator shardCheck(
    [](std::string& text) { return parseShard(text) ? std::string() : notAShardMessage(text); }, "", "");

const CLI::Validator prefixCheck(
    [](std::string& text) { return parseOui(text) ? std::string() : quotedText(text) + " is not a prefix"; },
    "", "");

const CLI::Validator slapCheck(
    [](std::string& text) {
      return text == "any" || parseSlapQuadrant(text) ? std::string()
                                                      : quotedText(text) + " is not a quadrant (aai, eli, sai or any)";
    },
    "", "");

const CLI::Validator findingKindsCheck(
    [](std::string& text) {
      auto parsed = parseFindingKinds(text);
      const std::string* error = std::get_if<std::string>(&parsed);
      return error ? *error : std::string();
    },
    "", "");

std::string checkFooter() {
  std::string text =
      "Each line is an address in any of the four forms (a byte-order mark, UTF-16 and CR LF\n"
      "are read as --lookup reads them; blank lines are skipped). Each finding is one line,\n"
      "  FILE:LINE: KIND: ADDRESS DETAIL\n"
      "with a line that is not an address shown quoted in place of the address. The kinds:\n";
  std::string failing;
  for (const FindingKindName& entry : findingKindNames) {
    text += "  " + std::string(entry.name) + std::string(17 - entry.name.size(), ' ') + std::string(entry.meaning) + "\n";
    if (entry.failsByDefault) failing += (failing.empty() ? "" : ",") + std::string(entry.name);
  }
  return text + "The summary, counting each kind, goes to standard error (with --json, into the document).\n"
                "Exit status: 1 when a kind of --fail-on was found (default " + failing + ")\n"
                "or an input could not be read, 2 for a bad command line.\n";
}

// An empty name (an unset shell variable) would mean the current folder: whatever lies there.
const CLI::Validator nonEmptyName(
    [](std::string& text) { return text.empty() ? std::string("an empty name is no folder") : std::string(); }, "",
    "");

constexpr const char* description =
    "Makes random, distinct MAC addresses the way the macbatch window does, and looks\n"
    "addresses up in the IEEE registries: the copy that 'registry update' keeps, else\n"
    "Debian's ieee-data when newer than the copy compiled into the program, else that one.\n";

constexpr const char* footer =
    R"(Random numbers come from the operating system's generator. With --seed N they come
from xoshiro256** seeded through SplitMix64 instead, so that the same N and options
give the same addresses on every platform. Distinct addresses are the first N places
of a random order over the whole pool, keyed by that generator: no address comes
twice, and memory does not grow with N.

--shard K/N makes the places K-1, K-1+N, K-1+2N, ... of that order instead, so
that N jobs given the same seed and options, each asking for C addresses, make
disjoint batches whose union is the first N*C addresses of the unsharded batch.
Excluded addresses are skipped in the same order for every shard; a shard needs
--seed, and cannot be taken with --allow-duplicates.

No address is multicast of the program's own accord: the window's table is used
without its three members with the group bit (09:00:6A, 11:00:AA, 47:54:43), --vendor
leaves such blocks out, and --oui takes such a prefix only with --multicast. The
broadcast address FF:FF:FF:FF:FF:FF is never printed.

Line ends are the platform's (LF, or CR LF on Windows) unless --crlf is given, and
line ends inside the separator, prefix and suffix become the output's; uboot-env's
lines end with LF whatever --crlf says, as mkenvimage keeps a CR in the value. A TEXT of
@FILE is read from FILE without its final line end; @@ starts a text with a plain @.
--prefix and --suffix imply --wrap; the one not given keeps the window's text.
Input files and standard input may be UTF-8, with or without a byte-order mark, or
UTF-16 with one.

-o FILE follows a symbolic link and keeps the file's permissions; a pipe or a
device (/dev/stdout, NUL) is written directly rather than replaced.

--lookup prints ADDRESS<TAB>ORGANISATION per address: "broadcast", "multicast" or
"locally administered" for such an address, else the longest match among the MA-L,
MA-M, MA-S and IAB assignments, else "unknown". Each line of input is answered as
it is read. An input that is not an address is named on standard error and the exit
status is 1; the others are still printed, but not into a file of -o, which is left
as it was. --kind adds a column (and --json always carries "kind"): universal or
local, unicast or multicast, the IEEE 802c quadrant of a local address (AAI, ELI,
SAI, reserved), the registry and block length that matched (MA-L/24, MA-M/28,
MA-S/36, IAB/36; unregistered when none did) and IANA/USE in IANA's 00:00:5E.

Exit status: 0 on success, 1 when a request cannot be met, 2 for a bad command line,
3 when `ledger allocate` recorded a batch but could not write it out.

Examples:
  macbatch-cli                               20 addresses from the window's vendor table
  macbatch-cli -n 5 --vendor cisco           from every block of a Cisco organisation
  macbatch-cli -n 3 --oui 00:11:22 --format hyphen --lower
  macbatch-cli -n 10 --local --json
  macbatch-cli -n 50 --joined --wrap --crlf -o batch.txt    the window's copy text
  macbatch-cli -n 1000 --exclude used.txt --seed 42 --show-vendor
  macbatch-cli -n 500 --seed 7 --shard 3/8   job 3 of 8: no address of the other seven
  macbatch-cli --list-vendors intel
  macbatch-cli --lookup 00:1B:21:3A:4F:10 02:00:00:00:00:01
  macbatch-cli -n 10 --block 70:B3:D5:12:30:00/36        from an MA-S block
  macbatch-cli -n 4 --local --preset routeros-macvlan --set interface=ether1
  macbatch-cli -n 8 --template '{n:03},{mac:bare},{vendor:csv}'
  macbatch-cli -n 1 --local --format binary -o mac.bin
  macbatch-cli ledger --help                 allocate from your own block, each address once
  macbatch-cli check leases.txt inventory.csv   what is wrong in lists you have
  macbatch-cli -n 5 --local --slap eli      local addresses of the 802c ELI quadrant
  ip -br link | awk '{print $3}' | macbatch-cli --lookup
  macbatch-cli registry update              the IEEE's current registries
  macbatch-cli registry info                which copy is used, its dates and rows
  macbatch-cli registry changes --json      what the last update changed
  macbatch-cli registry export --format manuf -o manuf    the copy in use for Wireshark
)";

// The templates' part goes before the examples, which end the help.
std::string footerWithTemplates() {
  std::string text(footer);
  text.insert(text.find("Examples:"), templateHelp());
  return text;
}

std::string updateFooter() {
  std::string text = "The files come from the IEEE's registry addresses:\n";
  for (const RegistryFile& file : registryFiles) text += "  " + std::string(file.ieeeAddress) + "\n";
  text +=
      "They are saved in $XDG_DATA_HOME/macbatch/registry (else ~/.local/share/macbatch/registry;\n"
      "%LOCALAPPDATA%\\macbatch\\registry on Windows), and asked for conditionally, so that an\n"
      "unchanged registry costs five short answers. All are checked (each parses completely, its\n"
      "header is the expected one, it keeps 90 % of the rows of the copy in use) before they\n"
      "replace that copy all at once; on any failure it stays, and the exit status is 1. The CID\n"
      "list (cid.csv) is the one exception: where the copy in use has none (the built-in copy\n"
      "and Debian's have none), a CID list that cannot be had is named on standard error and\n"
      "the update goes on without one.\n"
      "\n"
      "The update ends with a line per registry that changed: its new, withdrawn and renamed\n"
      "blocks against the copy it replaces; 'registry changes' lists them.\n";
  return text;
}

// The help shows each option's value name only; what excludes what is the parser's to say.
class HelpFormatter : public CLI::Formatter {
 public:
  HelpFormatter() { column_width(28); }
  std::string make_option_opts(const CLI::Option* option) const override {
    const std::string name = option->get_type_name();
    return name.empty() ? std::string() : " " + name;
  }
};

// Whether the long option `name` (with its dashes) of the program or a subcommand takes a value.
bool takesValue(const CLI::App& app, const std::string& name) {
  for (const CLI::Option* option : app.get_options()) {
    if (option->check_lname(name.substr(2))) return option->get_items_expected_max() > 0;
  }
  for (const CLI::App* subcommand : app.get_subcommands({})) {
    if (takesValue(*subcommand, name)) return true;
  }
  return false;
}

// The arguments no option or subcommand took, in the order given (CLI11 lists them backwards), each
// quoted: any text can be typed there.
std::string unexpectedArgumentsMessage(const CLI::App& app) {
  const std::vector<std::string> left = app.remaining(true);
  std::string message = left.size() > 1 ? "unexpected arguments:" : "unexpected argument:";
  for (const std::string& argument : left) message += " " + quotedInput(argument);
  return message;
}

// Every option once: name, help, check and group side by side, read into plain strings
// that parseOptions turns into CliOptions after CLI11 has accepted them.
struct Declared {
  std::string count, seed, shard, registry, output, listFilter, vendor, lookupFirst, from, slap, failOn,
      checkLedger, exportFormat;
  std::vector<std::string> checkFiles;
  bool checkJson = false;
  std::vector<std::string> ouis, blocks, excludes, addresses;
  bool local = false, allowDuplicates = false, multicast = false, force = false, listPresets = false, changesJson = false;
  PrintDeclared print;
  LedgerDeclared ledger;
};

struct Parser {
  CLI::App app{description, std::string(programName)};
  Declared d;
  CLI::Option* count;
  CLI::Option* vendor;
  CLI::Option* oui;
  CLI::Option* seed;
  CLI::Option* shard;
  CLI::Option* slap;
  CLI::Option* registry;
  CLI::Option* output;
  CLI::Option* listVendors;
  CLI::Option* listPresets;
  CLI::Option* lookup;
  CLI::Option* from;
  CLI::App* registryUpdate;
  CLI::App* registryInfo;
  CLI::App* check;
  CLI::Option* failOn;
  CLI::Option* checkLedger;
  CLI::App* registryChanges;
  CLI::App* registryExport;

  Parser() {
    app.allow_windows_style_options(false);  // "/path" is a value on every platform
    app.footer(footerWithTemplates());
    app.formatter(std::make_shared<HelpFormatter>());

    count = app.add_option("-n,--count", d.count, "How many addresses to make (default 20)")
                ->type_name("N")
                ->check(wholeNumber("a count"))
                ->group(makeGroup);
    vendor =
        app.add_option(
               "--vendor", d.vendor,
               "Draw from every MA-L, MA-M, MA-S and IAB block whose organisation contains TEXT (any case)")
            ->type_name("TEXT")
            ->group(makeGroup);
    oui = app.add_option("--oui", d.ouis, "Draw from this prefix; repeat for more (with --vendor: both)")
              ->type_name("XX:XX:XX")
              ->allow_extra_args(false)
              ->check(prefixCheck)
              ->group(makeGroup);
    CLI::Option* block =
        app.add_option("--block", d.blocks,
                       "Draw from this block too: ADDRESS/LEN (8 to 48) or FIRST..LAST; repeatable")
            ->type_name("BLOCK")
            ->allow_extra_args(false)
            ->check(blockCheck())
            ->group(makeGroup);
    CLI::Option* local = app.add_flag("--local", d.local, "Make locally administered unicast addresses")
                             ->excludes(vendor)
                             ->excludes(oui)
                             ->excludes(block)
                             ->group(makeGroup);
    slap = app.add_option("--slap", d.slap,
                          "With --local: draw from one IEEE 802c quadrant, aai, eli or sai (default any)")
               ->type_name("QUADRANT")
               ->check(slapCheck)
               ->needs(local)
               ->group(makeGroup);
    CLI::Option* duplicates =
        app.add_flag("--allow-duplicates", d.allowDuplicates, "Let an address appear more than once")
            ->group(makeGroup);
    CLI::Option* multicast =
        app.add_flag("--multicast", d.multicast, "Let --oui name a prefix with the group (multicast) bit")
            ->group(makeGroup);
    CLI::Option* exclude = app.add_option("--exclude", d.excludes,
                                          "Never print an address listed in FILE (one a line); repeatable")
                               ->type_name("FILE")
                               ->allow_extra_args(false)
                               ->group(makeGroup);
    seed = app.add_option("--seed", d.seed, "Make the same batch for the same N and options")
               ->type_name("N")
               ->check(wholeNumber("a seed (a whole number below 2^64)"))
               ->group(makeGroup);
    shard = app.add_option("--shard", d.shard,
                           "Make part K of N disjoint parts of the seeded batch (needs --seed); see below")
                ->type_name("K/N")
                ->check(shardCheck)
                ->group(makeGroup);
    listVendors =
        app.add_option("--list-vendors", d.listFilter,
                       "Print the blocks (prefix/length) whose organisation contains TEXT, and exit")
            ->type_name("[TEXT]")
            ->expected(0, 1)
            ->group(makeGroup);
    // An option rather than a flag, so that --lookup=ADDRESS is a lookup too.
    lookup = app.add_option("--lookup", d.lookupFirst,
                            "Print the organisation of each ADDRESS (or of each line of input)")
                 ->type_name("[ADDRESS]")
                 ->expected(0, 1)
                 ->default_str(noLookupAddress)
                 ->group(makeGroup);
    app.add_option("ADDRESS", d.addresses, "An address for --lookup")->type_name("...")->needs(lookup);

    declarePrintOptions(app, d.print);
    listPresets = app.add_flag("--list-presets", d.listPresets,
                               "Print each preset with the --set values it takes, and exit")
                      ->group(printGroup);

    registry = app.add_option("--registry", d.registry,
                              "Read oui.csv, mam.csv, oui36.csv, iab.csv (and cid.csv if there) from DIR, not the copy in use")
                   ->type_name("DIR")
                   ->check(nonEmptyName)
                   ->group(sourceGroup);
    output = app.add_option("-o,--output", d.output,
                            "Write to FILE, whole or not at all, instead of standard output")
                 ->type_name("FILE")
                 ->group(sourceGroup);

    for (CLI::Option* generationOnly : {count, vendor, oui, block, local, slap, duplicates, multicast, exclude,
                                        seed, shard, d.print.joinedOption, d.print.wrapOption, d.print.prefixOption,
                                        d.print.suffixOption, d.print.showVendorOption, d.print.jsonOption,
                                        d.print.templateOption, d.print.presetOption, d.print.setOption}) {
      lookup->excludes(generationOnly);
      listVendors->excludes(generationOnly);
      listPresets->excludes(generationOnly);
    }
    lookup->excludes(listVendors);
    listPresets->excludes(lookup)->excludes(listVendors)->excludes(d.print.formatOption);
    listVendors->excludes(d.print.formatOption);

    declareLedgerCommands(app, d.ledger);

    CLI::App* registryCommands =
        app.add_subcommand("registry",
                           "Bring the registry copy up to date, say which copy is used and what changed, or "
                           "write it for other programs")
            ->require_subcommand(1);
    registryUpdate = registryCommands->add_subcommand(
        "update", "Download oui.csv, mam.csv, oui36.csv, iab.csv and cid.csv into the user's data folder");
    registryUpdate->footer(updateFooter());
    from = registryUpdate
               ->add_option("--from", d.from,
                            "Take the files from a mirror (URL/oui.csv and so on) or a local folder")
               ->type_name("URL|DIR")
               ->check(nonEmptyName);
    registryUpdate->add_flag("--force", d.force,
                             "Take files with fewer than 90 % of the rows of the copy in use");
    registryInfo = registryCommands->add_subcommand(
        "info", "Print which registry copy is used, where, each file's date and row count, and when it was "
                "last updated and checked");
    registryChanges = registryCommands->add_subcommand(
        "changes", "Print what the update that made the copy in use changed: new, withdrawn and renamed blocks");
    registryChanges->add_flag("--json", d.changesJson, "Print them as one JSON object");
    registryChanges->footer(
        "One line per change, fields split by tabs: REGISTRY, new|withdrawn|renamed, BLOCK,\n"
        "ORGANISATION and, for a rename, the name before. Nothing when the update changed no block;\n"
        "exit status 1 when the copy in use was made by no update that kept its changes.");
    registryExport = registryCommands->add_subcommand(
        "export", "Write the copy in use as Wireshark's manuf file, nmap's nmap-mac-prefixes, or one CSV");
    registryExport
        ->add_option("--format", d.exportFormat, "manuf, nmap or csv")
        ->type_name("FORMAT")
        ->required()
        ->check(CLI::Validator(
            [](std::string& text) {
              return parseExportFormat(text) ? std::string()
                                             : quotedText(text) + " is not a format (manuf, nmap or csv)";
            },
            "", ""));
    registryExport->footer(
        "manuf: PREFIX<TAB>SHORT<TAB>NAME, MA-M and MA-S blocks as 00:55:DA:50:00:00/28 and\n"
        "70:B3:D5:A1:20:00/36; Wireshark shows SHORT (the name's first word, at most 8 letters or\n"
        "digits) before an address's own octets. nmap: the prefix's 6, 7 or 9 hex digits, a space and\n"
        "the name, cut to fit nmap's 127-byte lines (nmap 7.93 reads the 6-digit lines only). csv:\n"
        "Registry,Assignment,Block,Organization Name,Organization Address (empty for the built-in\n"
        "copy, which keeps none).\n"
        "Every registry the copy has, the CID list among them. With -o FILE the file appears only\n"
        "once it is complete.");

    // "registry export --format csv -o FILE": an option of the program's own, such as -o or --registry,
    // may follow these subcommands; one they do not use is refused below.
    for (CLI::App* subcommand : {registryCommands, registryInfo, registryChanges, registryExport})
      subcommand->fallthrough();

    check = app.add_subcommand("check", "Check lists of addresses, one a line, for what is wrong in them");
    check->footer(checkFooter());
    check->add_option("FILE", d.checkFiles, "A list to read; none, or -, for standard input")->type_name("...");
    check->add_flag("--json", d.checkJson, "Print one JSON document of findings and the summary");
    failOn = check->add_option("--fail-on", d.failOn, "The kinds that make the exit status 1, apart by commas")
                 ->type_name("KIND,...")
                 ->check(findingKindsCheck);
    checkLedger = check->add_option("--ledger", d.checkLedger, "Name the addresses this ledger holds or released")
                      ->type_name("LOCATION")
                      ->check(nonEmptyName);

    // Declared last, so that their group comes last in the help.
    app.set_help_flag("-h,--help", "Print this help and exit")->group("Other");
    app.set_version_flag("--version", std::string(programName) + " " + MACBATCH_VERSION,
                         "Print the version and exit")
        ->group("Other");
  }

  // A shard of a batch that no two jobs would make alike, or whose parts could overlap.
  std::optional<std::string> shardError() const {
    if (shard->count() == 0) return std::nullopt;
    const std::optional<std::string> problem = shardProblem(seed->count() > 0, !d.allowDuplicates);
    return problem ? std::optional("--shard: " + *problem) : std::nullopt;
  }

  // A prefix whose addresses would all be multicast, unless --multicast asks for them.
  std::optional<std::string> multicastPrefixError() const {
    if (d.multicast) return std::nullopt;
    for (const std::string& text : d.ouis) {
      if (isMulticastPrefix(*parseOui(text))) {
        return "--oui: " + quotedText(text) +
               " has the group (multicast) bit set in its first octet; add --multicast to draw from it";
      }
    }
    return std::nullopt;
  }

  // The kind is a column beside an organisation; JSON carries it always.
  std::optional<std::string> kindWithoutColumnError() const {
    if (d.print.kindOption->count() == 0 || lookup->count() > 0 || d.print.showVendor || d.print.json) {
      return std::nullopt;
    }
    return std::string("--kind needs --lookup or --show-vendor");
  }

  CliOptions result() const {
    CliOptions o;
    if (readLedgerOptions(d.ledger, o)) return o;
    if (lookup->count() > 0) o.command = Command::lookup;
    if (listVendors->count() > 0) o.command = Command::listVendors;
    if (listPresets->count() > 0) o.command = Command::listPresets;
    if (count->count() > 0) o.count = *parseWholeNumber(d.count);
    if (vendor->count() > 0) o.vendor = d.vendor;
    for (const std::string& text : d.ouis) o.ouis.push_back(*parseOui(text));
    for (const std::string& text : d.blocks) o.blocks.push_back(std::get<MacBlock>(parseMacBlock(text)));
    o.local = d.local;
    if (slap->count() > 0) o.slap = parseSlapQuadrant(d.slap);
    o.allowDuplicates = d.allowDuplicates;
    o.multicast = d.multicast;
    o.excludeFiles = d.excludes;
    if (seed->count() > 0) o.seed = *parseWholeNumber(d.seed);
    if (shard->count() > 0) o.shard = *parseShard(d.shard);
    o.vendorFilter = d.listFilter;
    if (lookup->count() > 0 && d.lookupFirst != noLookupAddress) o.lookupAddresses.push_back(d.lookupFirst);
    o.lookupAddresses.insert(o.lookupAddresses.end(), d.addresses.begin(), d.addresses.end());

    readPrintOptions(d.print, o);

    if (registry->count() > 0) o.registryDirectory = d.registry;
    if (output->count() > 0) o.outputFile = d.output;

    if (registryUpdate->parsed()) o.command = Command::registryUpdate;
    if (registryInfo->parsed()) o.command = Command::registryInfo;
    if (check->parsed()) {
      o.command = Command::check;
      o.check.files = d.checkFiles;
      o.check.json = d.checkJson;
      if (failOn->count() > 0) o.check.failOn = std::get<FindingKinds>(parseFindingKinds(d.failOn));
      if (checkLedger->count() > 0) o.check.ledger = d.checkLedger;
    }
    if (registryChanges->parsed()) {
      o.command = Command::registryChanges;
      o.json = d.changesJson;
    }
    if (registryExport->parsed()) {
      o.command = Command::registryExport;
      o.exportFormat = *parseExportFormat(d.exportFormat);
    }
    if (from->count() > 0) o.updateFrom = d.from;
    o.force = d.force;
    return o;
  }
};

// An option given before a subcommand that does not use it would be dropped unseen.
std::optional<std::string> optionForeignToSubcommand(const Parser& parser) {
  const CLI::App* subcommand = &parser.app;
  std::string path;
  while (!subcommand->get_subcommands().empty()) {
    subcommand = subcommand->get_subcommands().front();
    path += (path.empty() ? "" : " ") + subcommand->get_name();
  }
  if (subcommand == &parser.app) return std::nullopt;
  std::vector<const CLI::Option*> used;
  if (parser.registryInfo->parsed() || parser.registryChanges->parsed() || parser.registryExport->parsed())
    used = {parser.registry, parser.output};
  if (parser.check->parsed()) used = {parser.registry};
  if (parser.app.get_subcommand("ledger")->parsed()) used = {parser.registry};
  for (const CLI::Option* option : parser.app.get_options()) {
    if (option->count() == 0 || std::find(used.begin(), used.end(), option) != used.end()) continue;
    return option->get_name() + " does not apply to '" + path + "'";
  }
  return std::nullopt;
}

// "--name=" means the empty text, as it does to getopt; CLI11 would take the next argument instead.
std::vector<std::string> withEmptyValuesSpelledOut(const CLI::App& app, const std::vector<std::string>& arguments) {
  std::vector<std::string> spelled;
  bool optionsEnded = false;
  for (const std::string& argument : arguments) {
    optionsEnded = optionsEnded || argument == "--";
    if (!optionsEnded && argument.starts_with("--") && argument.size() > 3 &&
        argument.find('=') == argument.size() - 1 && takesValue(app, argument.substr(0, argument.size() - 1))) {
      spelled.push_back(argument.substr(0, argument.size() - 1));
      spelled.emplace_back();
    } else {
      spelled.push_back(argument);
    }
  }
  return spelled;
}

EarlyExit usageError(std::string_view message) {
  return EarlyExit{exitUsage,
                   {},
                   std::string(programName) + ": error: " + std::string(message) + "\nTry '" +
                       std::string(programName) + " --help' for more information.\n"};
}

}  // namespace

std::variant<CliOptions, EarlyExit> parseOptions(const std::vector<std::string>& arguments) {
  Parser parser;
  const std::vector<std::string> spelled = withEmptyValuesSpelledOut(parser.app, arguments);
  std::vector<std::string> reversed(spelled.rbegin(), spelled.rend());  // as CLI11 takes them
  try {
    parser.app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    return EarlyExit{exitSuccess, parser.app.help(), {}};
  } catch (const CLI::CallForVersion& version) {
    return EarlyExit{exitSuccess, std::string(version.what()) + "\n", {}};
  } catch (const CLI::ExtrasError&) {
    return usageError(unexpectedArgumentsMessage(parser.app));
  } catch (const CLI::RequiresError& error) {
    // Words after a registry subcommand fall through to the program's own ADDRESS: they are
    // arguments nothing takes, not addresses without --lookup.
    if (parser.d.addresses.empty() || parser.app.get_subcommands().empty()) return usageError(error.what());
    std::string message = parser.d.addresses.size() > 1 ? "unexpected arguments:" : "unexpected argument:";
    for (const std::string& argument : parser.d.addresses) message += " " + quotedInput(argument);
    return usageError(message);
  } catch (const CLI::ParseError& error) {
    return usageError(error.what());
  }
  if (const std::optional<std::string> error = parser.multicastPrefixError()) return usageError(*error);
  if (const std::optional<std::string> error = parser.shardError()) return usageError(*error);
  if (const std::optional<std::string> error = parser.kindWithoutColumnError()) return usageError(*error);
  for (const PrintDeclared* print : {&parser.d.print, &parser.d.ledger.print}) {
    if (const std::optional<std::string> error = printOptionsProblem(*print)) return usageError(*error);
  }
  if (const std::optional<std::string> error = optionForeignToSubcommand(parser)) return usageError(*error);
  CliOptions options = parser.result();
  if (options.binary && options.command != Command::generate && options.command != Command::ledger) {
    return usageError("--format binary applies to a batch of addresses only");
  }
  if (options.command == Command::ledger) {
    // The audit log keeps the command line, never a password in it.
    options.ledger.commandLine = programName;
    for (const std::string& argument : arguments) {
      options.ledger.commandLine += " " + ledger::maskedLocation(argument);
    }
  }
  return options;
}

}  // namespace macbatch
