#pragma once
// A text printed for each address, its fields named as {fmt} names them:
// {mac}, {mac:dot}, {n:05}, {vendor:json}, {pppoe_user}, … The template is
// read once by {fmt}'s own format-string parser and every field name and spec
// is checked then, so that a bad template is refused before anything is
// printed; render() only fills the fields in.
//
// Fields (see templateFieldHelp() for the text --help shows):
//   mac            the address in the context's format and case
//   mac:colon …    the address in that form (colon, hyphen, dot, bare), same case
//   mac1 … macK-1  the further addresses of a unit of K (ledger --step K)
//   n, i, count    1-based place, 0-based place, addresses in the batch (integer specs: {n:03})
//   vendor, oui    the organisation (as --show-vendor words it), the first three octets
//   octets, bytes  "00 1b 63 84 45 e6" and "0x00, 0x1b, 0x63, 0x84, 0x45, 0xe6"
//   tag            the unit's tag, where the context has one
//   NAME           each --set NAME=VALUE; a '-' in NAME is written '_' in the field
// Text fields (vendor, oui, tag, set values) take {fmt}'s string specs, or
// one of the escapes of text_escapes.h: json, xml, routeros (inside the
// quotes the template writes), csv (one CSV field) and sh (one quoted word).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/mac_address.h"

namespace macbatch {

// One --set NAME=VALUE, NAME as given (with '-' or '_').
struct TemplateSetting {
  std::string name;
  std::string value;
};

// What a template may name, known before any address is drawn.
struct TemplateContext {
  MacFormat format = MacFormat::colon;
  bool lowerCase = false;
  std::vector<TemplateSetting> settings;
  std::size_t unitAddresses = 0;  // K-1 for units of K: {mac1} … {mac<K-1>}
  bool hasTag = false;            // {tag}
  // Set names the caller uses besides the template (a preset's optional
  // values): given but not named by the template, they are not refused.
  std::vector<std::string> knownSettings;
};

// Why a template or a --set was refused. `column` counts characters from 1 on
// line `line` of the template (0: the problem is in a --set, not the template).
struct TemplateProblem {
  std::string message;     // names the field: "unknown field 'macc'"
  std::size_t line = 0;    // 1-based; 0 when not in the template
  std::size_t column = 0;  // 1-based
  std::string excerpt;     // the template's line, escaped, then a caret under the column (LF between)
  // message, then where, one text for a usage error: "unknown field 'macc' at column 5\n  {macc}\n  ^"
  std::string describe() const;
};

// What one address fills in.
struct TemplateValues {
  MacAddress address = 0;
  std::span<const MacAddress> unitAddresses;  // {mac1} … in order
  std::uint64_t n = 1;                        // 1-based; {i} is n-1
  std::uint64_t count = 0;
  std::string_view organisation;  // as --show-vendor prints it
  std::string_view tag;
};

class AddressTemplate {
 public:
  // A problem for a malformed template, an unknown field or spec, a field
  // naming a --set not given, a --set no field names, a --set name given
  // twice or not fit for a field, or a value holding a control character.
  static std::variant<AddressTemplate, TemplateProblem> compile(std::string_view text,
                                                               const TemplateContext& context);

  // Appends the text for one address.
  void render(const TemplateValues& values, std::string& out) const;
  // The most bytes render() can append where every field's width is known before any address
  // (no {vendor} or {tag}, no escape, no spec of {fmt}'s own), and is at most widestBounded; else 0.
  std::size_t widest() const { return widest_; }
  static constexpr std::size_t widestBounded = 512;
  // The same text written at `at`, which has room for widest() bytes (not 0); returns its end.
  char* renderBounded(char* at, const TemplateValues& values) const;

  // Whether render() reads values.organisation: a caller spares the lookup otherwise.
  bool usesOrganisation() const { return usesOrganisation_; }

  struct Piece;  // literal text or one field, defined in address_template.cpp

  AddressTemplate(AddressTemplate&&) noexcept;
  AddressTemplate& operator=(AddressTemplate&&) noexcept;
  ~AddressTemplate();

 private:
  AddressTemplate();
  std::vector<Piece> pieces_;
  std::vector<std::string> settingValues_;
  bool lowerCase_ = false;
  MacFormat format_ = MacFormat::colon;
  bool usesOrganisation_ = false;
  std::size_t widest_ = 0;

  std::size_t widestText() const;
  template <typename Out>
  void renderPieces(const TemplateValues& values, Out& out) const;
};

// A --set name as a field names it: '-' as '_'.
std::string templateFieldName(std::string_view settingName);

// NAME=VALUE split at its first '=' (the value may hold more), or why the text is not one.
std::variant<TemplateSetting, std::string> parseTemplateSetting(std::string_view text);

// The lines --help shows for the fields and escapes.
std::string_view templateFieldHelp();

}  // namespace macbatch
