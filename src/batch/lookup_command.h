#pragma once
// --lookup and --list-vendors: what the compiled-in (or a loaded) registry says.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "batch/byte_sink.h"
#include "core/mac_address.h"
#include "core/registry.h"

namespace macbatch {

struct LookupLayout {
  MacFormat format = MacFormat::colon;
  bool lowerCase = false;
  std::string lineEnd = "\n";
  bool showKind = false;  // a third column: the kind (see appendKindText)
};

// ADDRESS<TAB>DESCRIPTION (see describeAddress), <TAB>KIND with showKind, for each input, in order. An
// input that is not an address adds a message to `errors` naming it and
// `where` it was, and the others are still printed. False after such an input.
bool lookUpAddresses(const std::vector<std::string>& inputs, const Registry& registry,
                     const LookupLayout& layout, BufferedWriter& out, std::vector<std::string>& errors);

// The same for one line of input, as it is read: nothing for a blank line or
// after the answer, else the message for a line that is not an address.
std::optional<std::string> lookUpLine(std::string_view line, const Registry& registry,
                                      const LookupLayout& layout, BufferedWriter& out);

// An assignment's block as --list-vendors prints it: the octets the prefix reaches into, in colon
// form, and its length ("XX:XX:XX/24", "XX:XX:XX:X0/28", "XX:XX:XX:XX:X0/36").
std::string assignmentBlockText(const Assignment& assignment, bool lowerCase = false);

// The assignment that --lookup names for one address, as programs ask for it:
// the organisation and its block (assignmentBlockText, in upper case).
struct AddressOwner {
  std::string organisation;
  std::string block;
};

// The owner of the address `text` names; nothing where --lookup names none (broadcast, multicast,
// locally administered, unknown); else the message for a text that is not an address.
std::variant<std::optional<AddressOwner>, std::string> lookUpOwner(std::string_view text,
                                                                   const Registry& registry);

// PREFIX/LENGTH<TAB>ORGANISATION for every assignment of the four registries
// whose organisation contains `filter` (any case), by prefix; how many there were.
std::size_t listVendors(std::string_view filter, const Registry& registry, const LookupLayout& layout,
                        BufferedWriter& out);

}  // namespace macbatch
