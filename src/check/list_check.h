#pragma once
// The check of address lists: every line of every input, what is wrong with it or worth knowing,
// and the repeats within and across the inputs. Findings go to a sink as they are found; memory
// grows with the distinct addresses only.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "check/finding_kinds.h"
#include "check/first_places.h"
#include "core/mac_address.h"
#include "core/registry.h"
#include "files/file_result.h"
#include "files/input_stream.h"

namespace macbatch {

// What a ledger says of an address: the program fills this in from its ledger layer.
enum class LedgerHolding { none, held, released };
class LedgerView {
 public:
  virtual ~LedgerView() = default;
  // May throw what the ledger layer throws; the check does not catch it.
  virtual LedgerHolding holding(MacAddress address) = 0;
};

struct Finding {
  FindingKind kind;
  Place place;
  std::optional<MacAddress> address;  // none for a line that is not an address
  // The line as read (trimmed) for a line that is not an address; else words after the address
  // ("VRRP", "AAI", "MA-S/36 'Name', MA-L/24 'Name'"), names quoted by quotedText.
  std::string detail;
  std::optional<Place> first;  // of a repeated address
};

class FindingSink {
 public:
  virtual ~FindingSink() = default;
  virtual void report(const Finding& finding) = 0;
};

struct CheckCounts {
  std::uint64_t lines = 0;      // blank ones included
  std::uint64_t addresses = 0;  // lines that are an address
  std::uint64_t distinct = 0;
  std::array<std::uint64_t, findingKindNames.size()> findings{};
};

class ListCheck {
 public:
  // `ledger` may be null: no ledger is asked. Registry, ledger and sink outlive the check.
  ListCheck(const Registry& registry, LedgerView* ledger, FindingSink& sink)
      : registry_(registry), ledger_(ledger), sink_(sink) {}

  // One line without its line end; spaces and a CR around it are ignored, a blank line is no finding.
  void checkLine(std::uint32_t source, std::uint64_t line, std::string_view text);
  // Every line of an input, decoded as --lookup reads its input (a byte-order mark, UTF-16, CR LF);
  // the read error that stopped it, the lines before it checked.
  FileResult<void> checkInput(std::uint32_t source, InputStream& input);

  CheckCounts counts() const;

 private:
  void report(FindingKind kind, Place place, MacAddress address, std::string detail = {});
  void checkKind(Place place, MacAddress address);
  void checkRegistry(Place place, MacAddress address);

  const Registry& registry_;
  LedgerView* ledger_;
  FindingSink& sink_;
  FirstPlaces places_;
  CheckCounts counts_;
};

}  // namespace macbatch
