#include "cli/ledger_options.h"

#include <limits>
#include <variant>

#include "batch/request_text.h"
#include "core/quoted_text.h"
#include "core/utf8.h"
#include "ledger/open_store.h"

namespace macbatch {
namespace {

std::string ledgerFooter() {
  std::string text =
      R"(LEDGER is a file (SQLite) or a postgresql:// URI for several stations sharing one
ledger; the password may also come from PGPASSWORD or ~/.pgpass, and is never printed.
)";
  if (!ledger::serverStoresBuiltIn()) text = "LEDGER is a file (SQLite): this build has no PostgreSQL.\n";
  return text + R"(
A unit is --step consecutive addresses whose first is a multiple of the step. An
address allocated, imported or released is never allocated again; a released one
only if the ledger was made with --reuse-after DAYS, at least DAYS after its release
and only once every unit never taken is gone (the oldest release first). Every
request is all or nothing, and an address is printed only once its allocation is on
the disk.

Exit status: 0 on success, 1 when a request cannot be met (nothing is recorded),
2 for a bad command line, 3 when allocate recorded a batch but could not write it
out (the message names the batch and the commands that list and release it).

Examples:
  macbatch-cli ledger init boards.db --block 70:B3:D5:12:30:00/36 --step 4
  macbatch-cli ledger allocate boards.db --tags serials.txt -o labels.csv
  macbatch-cli ledger allocate boards.db -n 10 --tag lot-7 --warn-below 500
  macbatch-cli ledger allocate boards.db --tag SN-0042 --once   # safe to ask again
  macbatch-cli ledger allocate boards.db --tags serials.txt --preset uboot-env -o 'env/{tag}.env'
  macbatch-cli ledger status boards.db
  macbatch-cli ledger find boards.db SN-0042 70:B3:D5:12:30:08
  macbatch-cli ledger release boards.db --tag SN-0042
)";
}

CLI::App* subcommand(CLI::App& ledger, const char* name, const char* help, LedgerDeclared& d) {
  CLI::App* app = ledger.add_subcommand(name, help);
  app->footer(ledgerFooter());
  app->add_option("LEDGER", d.values.location, "A ledger file, or a postgresql:// URI")->required();
  return app;
}

// A batch number as the ledger gives them; a larger one is refused rather than read as the largest.
CLI::Validator batchCheck() {
  return CLI::Validator(
      [](std::string& text) {
        const std::optional<std::uint64_t> number = parseWholeNumber(text);
        const bool inRange =
            number && *number >= 1 && *number <= std::uint64_t(std::numeric_limits<std::int64_t>::max());
        return inRange ? std::string() : quotedText(text) + " is not a batch number";
      },
      "", "");
}

CLI::Validator tagCheck() {
  return CLI::Validator(
      [](std::string& text) {
        const std::optional<std::string> fault = tagFault(text);
        return fault ? quotedInput(text) + " " + *fault : std::string();
      },
      "", "");
}

}  // namespace

std::optional<std::string> tagFault(std::string_view tag) {
  if (tag.empty()) return "is empty";
  if (tag.size() > longestTag) return "is longer than " + std::to_string(longestTag) + " bytes";
  if (!utf8::wellFormed(tag)) return "is not UTF-8 text";
  for (std::size_t at = 0; at < tag.size();) {
    const utf8::DecodedCharacter character = utf8::decodeCharacter(tag, at);
    const char32_t code = character.codePoint;
    // U+2028 and U+2029 end a line in some viewers, as a line feed does.
    if (code < 0x20 || (code >= 0x7F && code < 0xA0) || code == 0x2028 || code == 0x2029) {
      return "holds a control character";
    }
    at += character.length;
  }
  return std::nullopt;
}

CLI::Validator blockCheck() {
  return CLI::Validator(
      [](std::string& text) {
        const auto parsed = parseMacBlock(text);
        return std::holds_alternative<MacBlock>(parsed) ? std::string() : std::get<std::string>(parsed);
      },
      "", "");
}

void declareLedgerCommands(CLI::App& app, LedgerDeclared& d) {
  d.ledger = app.add_subcommand("ledger", "Allocate addresses from your own blocks, each once, recorded");
  d.ledger->require_subcommand(1);
  d.ledger->footer(ledgerFooter());
  CLI::App& ledger = *d.ledger;
  LedgerOptions& v = d.values;

  d.init = subcommand(ledger, "init", "Make a new ledger over one or more blocks", d);
  d.init
      ->add_option("--block", d.blocks,
                   "ADDRESS/LEN (LEN 8 to 48, the bits past it zero) or FIRST..LAST; repeatable")
      ->type_name("BLOCK")
      ->allow_extra_args(false)
      ->check(blockCheck())
      ->required();
  d.init->add_option("--order", d.order, "sequential (the lowest free first, default) or random")
      ->check(CLI::IsMember({"sequential", "random"}));
  d.init->add_option("--step", v.step, "Each unit is K consecutive addresses, its first a multiple of K")
      ->type_name("K")
      ->check(CLI::Range(std::uint64_t{1}, std::uint64_t{1} << 24));
  // At least a day: a unit handed out again at once could meet its old holder still in some cache.
  d.reuseAfter = d.init
                     ->add_option("--reuse-after", d.reuseAfterValue,
                                  "Allocate a released unit again DAYS after its release (default: never)")
                     ->type_name("DAYS")
                     ->check(CLI::Range(std::uint64_t{1}, std::uint64_t{36500}));

  d.allocate = subcommand(ledger, "allocate", "Take units, record them, then print them", d);
  d.count = d.allocate->add_option("-n,--count", d.countValue, "How many units (default 1)")
                ->type_name("N")
                ->check(CLI::Range(std::uint64_t{1}, std::uint64_t{1} << 48));
  d.tagsFile = d.allocate
                   ->add_option("--tags", d.tagsFileValue,
                                "One unit per line of FILE, tagged with the line; prints tag,address")
                   ->type_name("FILE")
                   ->excludes(d.count);
  d.tag =
      d.allocate->add_option("--tag", d.tagValue, "Label the batch")->type_name("TEXT")->check(tagCheck());
  d.allocate->add_flag("--again", v.again, "Allow a tag already in the ledger: its holder gets a new unit");
  CLI::Option* once = d.allocate->add_flag(
      "--once", v.once,
      "A tag that holds units already prints them and gets none, so a station may ask again safely");
  d.allocate->callback([&d, once] {
    if (once->count() > 0 && d.tag->count() + d.tagsFile->count() == 0) {
      throw CLI::ValidationError("--once", "needs --tag or --tags");
    }
  });
  d.warnBelow =
      d.allocate->add_option("--warn-below", d.warnBelowValue, "Warn when fewer than N addresses stay free")
          ->type_name("N");
  CLI::Option* all =
      d.allocate->add_flag("--all", v.allAddresses, "Print every address of a unit, not only its first");
  declarePrintOptions(*d.allocate, d.print);
  // A template prints a unit once, its addresses as {mac}, {mac1} …
  d.print.templateOption->excludes(all);
  d.print.presetOption->excludes(all);
  // A tagged batch is printed as tag,address lines; a separator or a wrapping around them would make
  // neither a CSV file nor a batch script.
  for (CLI::Option* layout : {d.print.jsonOption, d.print.joinedOption, d.print.wrapOption,
                              d.print.prefixOption, d.print.suffixOption}) {
    d.tagsFile->excludes(layout);
  }
  d.allocate
      ->add_option("-o,--output", v.file,
                   "Write to FILE, whole or not at all, instead of standard output; a FILE naming {tag} or "
                   "{n} is one file per unit, all or none")
      ->type_name("FILE");

  d.release =
      subcommand(ledger, "release", "Mark units returned; never allocated again (see init --reuse-after)", d);
  CLI::Option* addresses = d.release->add_option("ADDRESS", v.items, "An address of each unit to return");
  CLI::Option* releaseTag = d.releaseTag =
      d.release->add_option("--tag", d.tagValue, "Every unit carrying TEXT")
          ->type_name("TEXT")
          ->check(tagCheck())
          ->excludes(addresses);
  d.batch = d.release->add_option("--batch", d.batchValue, "Every unit of batch ID")
                ->type_name("ID")
                ->check(batchCheck())
                ->excludes(addresses)
                ->excludes(releaseTag);
  d.release->callback([&d, addresses, releaseTag] {
    if (addresses->count() + releaseTag->count() + d.batch->count() == 0) {
      throw CLI::RequiredError("ADDRESS..., --tag or --batch");
    }
  });

  d.import = subcommand(ledger, "import", "Record addresses already in use (one a line); all or none", d);
  d.import->add_option("FILE", v.file, "The inventory")->required();

  d.status =
      subcommand(ledger, "status", "Per block: size, allocated, imported, released, free, run-out date", d);
  d.status->add_flag("--json", v.json, "Print JSON");

  d.find = subcommand(ledger, "find", "The unit of each address or tag: state, batch, time, user, host", d);
  d.find->add_option("ITEM", v.items, "An address or a tag")->required();

  d.exportUnits = subcommand(ledger, "export", "Every unit as CSV (or JSON)", d);
  d.exportUnits->add_flag("--json", v.json, "Print JSON");
  d.exportBatch = d.exportUnits->add_option("--batch", d.batchValue, "Only the units of batch ID")
                      ->type_name("ID")
                      ->check(batchCheck());

  d.log = subcommand(ledger, "log", "The audit trail of every change", d);
}

bool readLedgerOptions(const LedgerDeclared& d, CliOptions& o) {
  if (!d.ledger->parsed()) return false;
  o.command = Command::ledger;
  o.ledger = d.values;
  LedgerOptions& v = o.ledger;
  const std::pair<CLI::App*, LedgerAction> actions[] = {
      {d.init, LedgerAction::init},
      {d.allocate, LedgerAction::allocate},
      {d.release, LedgerAction::release},
      {d.import, LedgerAction::import},
      {d.status, LedgerAction::status},
      {d.find, LedgerAction::find},
      {d.exportUnits, LedgerAction::exportUnits},
      {d.log, LedgerAction::log},
  };
  for (const auto& [app, action] : actions) {
    if (app->parsed()) v.action = action;
  }
  for (const std::string& text : d.blocks) v.blocks.push_back(std::get<MacBlock>(parseMacBlock(text)));
  v.randomOrder = d.order == "random";
  if (d.count->count() > 0) v.count = d.countValue;
  if (d.tagsFile->count() > 0) v.tagsFile = d.tagsFileValue;
  if (d.tag->count() > 0 || (d.release->parsed() && d.releaseTag->count() > 0)) v.tag = d.tagValue;
  if (d.warnBelow->count() > 0) v.warnBelow = d.warnBelowValue;
  if (d.batch->count() + d.exportBatch->count() > 0) v.batch = d.batchValue;
  if (d.reuseAfter->count() > 0) v.reuseAfterDays = d.reuseAfterValue;
  if (d.allocate->parsed()) {
    readPrintOptions(d.print, o);
    if (!v.file.empty()) o.outputFile = v.file;
  }
  return true;
}

}  // namespace macbatch
