#pragma once
// How a batch is printed: one address a line, or joined by a separator, each
// optionally followed by its organisation, the whole optionally wrapped in a
// prefix and a suffix; or a JSON array; or each address through a template;
// or six bytes per address.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "batch/address_description.h"
#include "batch/byte_sink.h"
#include "batch/separator_drop_sink.h"
#include "batch/template_layout.h"
#include "core/mac_address.h"

namespace macbatch {

// CR LF on Windows, LF elsewhere.
std::string_view platformLineEnd();

// Every CR LF and every LF of `text` as `lineEnd`.
std::string withLineEnds(std::string_view text, std::string_view lineEnd);

struct BatchLayout {
  MacFormat format = MacFormat::colon;
  bool lowerCase = false;
  std::string lineEnd = "\n";
  std::optional<std::string> separator;  // after every address, the last included; absent: lineEnd
  bool wrap = false;                     // prefix + batch + suffix, then dropSeparatorBeforeSuffix
  std::string prefix;
  std::string suffix;
  bool showVendor = false;
  bool showKind = false;  // with showVendor: the kind after the organisation
  bool json = false;
  // Beside these two, every field above but format, lowerCase and lineEnd is unused.
  std::optional<TemplateLayout> templated;
  bool binary = false;  // the six bytes of each address, first octet first
};

// What a template may show of an address beyond itself: a ledger unit's.
struct UnitDetails {
  std::span<const MacAddress> unitAddresses;  // {mac1} …
  std::string_view tag;
};

class BatchPrinter {
 public:
  // The layout's texts are taken as they are: line ends are the caller's.
  BatchPrinter(BatchLayout layout, ByteSink& sink);

  // `organisation` is printed with showVendor and json; without one, text
  // shows what kind of address it is (or "unknown") and JSON shows null.
  // The kind (see appendKindText) follows with showKind, and always in JSON.
  void add(MacAddress address, std::optional<std::string_view> organisation, const RegistryMatch& match = {},
           const UnitDetails& unit = {});
  // Each address in turn as add(address, std::nullopt) prints it. Where that is the bare
  // address and its separator, or a template's text of a width known beforehand, it is
  // written straight into the buffer, a buffer's worth at a time, without add()'s call and
  // choices for each.
  void addEach(std::span<const MacAddress> addresses);
  // Ends the batch and hands everything on. An empty batch prints nothing
  // (JSON: an empty array).
  WriteStatus finish();
  // The sink has closed or failed: further addresses would be dropped.
  bool stopped() const { return writer_.stopped(); }
  // Whether add() prints the organisation it is given.
  bool namesAddresses() const {
    return layout_.showVendor || layout_.json ||
           (layout_.templated && layout_.templated->addressTemplate->usesOrganisation());
  }

 private:
  BatchLayout layout_;
  std::unique_ptr<SeparatorDropSink> separatorDrop_;
  BufferedWriter writer_;
  std::string separator_;
  std::string templateBreak_;  // between two addresses' template texts
  bool started_ = false;
  std::uint64_t added_ = 0;
};

}  // namespace macbatch
