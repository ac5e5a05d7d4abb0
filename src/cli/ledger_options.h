#pragma once
// The `ledger` subcommands: their declaration (CLI11) and the plain options they give.

#include <CLI/CLI.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "files/line_reader.h"
#include "cli/print_options.h"

namespace macbatch {

struct LedgerDeclared {
  CLI::App* ledger = nullptr;
  CLI::App* init = nullptr;
  CLI::App* allocate = nullptr;
  CLI::App* release = nullptr;
  CLI::App* import = nullptr;
  CLI::App* status = nullptr;
  CLI::App* find = nullptr;
  CLI::App* exportUnits = nullptr;
  CLI::App* log = nullptr;
  LedgerOptions values;
  std::vector<std::string> blocks;
  std::string order = "sequential";
  CLI::Option* count = nullptr;
  CLI::Option* tagsFile = nullptr;
  CLI::Option* tag = nullptr;
  CLI::Option* releaseTag = nullptr;
  CLI::Option* warnBelow = nullptr;
  CLI::Option* batch = nullptr;
  CLI::Option* exportBatch = nullptr;
  CLI::Option* reuseAfter = nullptr;
  std::uint64_t countValue = 1, warnBelowValue = 0, reuseAfterValue = 0;
  std::int64_t batchValue = 0;
  std::string tagsFileValue, tagValue;
  PrintDeclared print;
};

// A block: ADDRESS/LEN or FIRST..LAST, as the ledger's and the batch's --block take it.
CLI::Validator blockCheck();

// Why `tag` cannot be recorded, if it cannot. A tag goes onto labels, into CSV, JSON and the log and
// onto terminals, and must read the same in each: it is non-empty UTF-8 without control characters.
// A tag names a unit on a label or in a list: a line of a file read a line at a time holds it whole.
inline constexpr std::size_t longestTag = LineReader::longestLine;
std::optional<std::string> tagFault(std::string_view tag);

void declareLedgerCommands(CLI::App& app, LedgerDeclared& d);
// Whether the command line named a ledger subcommand; then `options` holds it.
bool readLedgerOptions(const LedgerDeclared& d, CliOptions& options);

}  // namespace macbatch
