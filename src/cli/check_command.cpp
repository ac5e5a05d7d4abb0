#include "cli/check_command.h"

#include <memory>

#include "batch/batch_layout.h"
#include "check/check_report.h"
#include "check/list_check.h"
#include "core/quoted_text.h"
#include "files/file_path.h"
#include "ledger/ledger.h"
#include "ledger/open_store.h"

namespace macbatch {
namespace {

class LedgerHoldings final : public LedgerView {
 public:
  explicit LedgerHoldings(const std::string& location)
      : store_(ledger::openStore(location, ledger::OpenIntent::useExisting)),
        ledger_(ledger::Ledger::open(*store_)) {}

  LedgerHolding holding(MacAddress address) override {
    const std::vector<ledger::UnitRecord> records = ledger_.findAddress(address);
    if (records.empty()) return LedgerHolding::none;
    // Oldest first: the last holding is the unit's state now.
    return records.back().state == ledger::UnitState::released ? LedgerHolding::released
                                                               : LedgerHolding::held;
  }

 private:
  std::unique_ptr<ledger::Store> store_;
  ledger::Ledger ledger_;
};

bool isStandardInput(const std::string& name) { return name == "-"; }

}  // namespace

int checkLists(const CliOptions& options, const Registry& registry, RunStreams& streams) {
  const CheckOptions& given = options.check;
  std::unique_ptr<LedgerHoldings> holdings;
  try {
    if (given.ledger) holdings = std::make_unique<LedgerHoldings>(*given.ledger);
  } catch (const ledger::LedgerError& error) {
    streams.reportError(std::string("--ledger: ") + error.what());
    return exitFailure;
  }

  std::vector<std::string> names = given.files;
  if (names.empty()) names.emplace_back("-");
  for (std::string& name : names) {
    if (isStandardInput(name)) name = standardInputName;
  }
  BufferedWriter out(streams.output);
  CheckReport report(out, given.json, std::string(options.crlf ? "\r\n" : platformLineEnd()), names);
  ListCheck check(registry, holdings.get(), report);
  bool allRead = true;
  try {
    for (std::uint32_t source = 0; source < names.size() && !out.stopped(); ++source) {
      const bool fromStandardInput = given.files.empty() || isStandardInput(given.files[source]);
      std::unique_ptr<InputStream> file;
      if (!fromStandardInput) {
        FileResult<std::unique_ptr<InputStream>> opened = openInputFile(pathFromUtf8(given.files[source]));
        if (!opened) {
          out.flush();
          streams.reportError("cannot read " + quotedText(given.files[source]) + ": " +
                              opened.error().reason);
          allRead = false;
          continue;
        }
        file = std::move(*opened);
      }
      const FileResult<void> read = check.checkInput(source, fromStandardInput ? streams.input : *file);
      if (!read) {
        out.flush();
        const std::string what = fromStandardInput ? "standard input" : quotedText(given.files[source]);
        streams.reportError("cannot read " + what + ": " + read.error().reason);
        allRead = false;
      }
    }
  } catch (const ledger::LedgerError& error) {
    out.flush();
    streams.reportError(std::string("--ledger: ") + error.what());
    return exitFailure;
  }
  const CheckCounts counts = check.counts();
  report.finish(counts);
  if (out.flush() == WriteStatus::failed) {
    streams.reportError("write error: " + streams.output.failure());
    return exitFailure;
  }
  if (!given.json && streams.reportNote) streams.reportNote(summaryLine(counts));
  bool failed = !allRead;
  for (const FindingKindName& entry : findingKindNames) {
    const auto index = static_cast<std::size_t>(entry.kind);
    if (given.failOn[index] && counts.findings[index] > 0) failed = true;
  }
  return failed ? exitFailure : exitSuccess;
}

}  // namespace macbatch
