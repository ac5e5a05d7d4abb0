#pragma once
// The presets: for each configuration people paste addresses into, the text
// before the batch, the template of each address, the text between two
// addresses and after the batch, and the --set values it takes. One table,
// read by --preset, --list-presets, --help and the page.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "batch/address_template.h"
#include "batch/setting_checks.h"

namespace macbatch {

struct PresetSetting {
  std::string_view name;  // as --set takes it
  std::string_view meaning;
  bool required = false;
  std::optional<std::string_view> defaultValue;  // an optional value without one is absent unless given
  // Given (or defaulted), these lines follow the address's template: a
  // further command per address that only this value makes sense of.
  std::string_view addedLines;
  // What a value must be where the preset writes it bare (checked before anything is printed).
  SettingCheck check = SettingCheck::anyText;
  std::string_view choices;  // for SettingCheck::oneOf: the words, between blanks
};

// Texts are whole lines without their last line end, and with LF for a line
// end; the printer puts the output's line end after each.
struct Preset {
  std::string_view name;
  std::string_view summary;
  std::string_view prefix;           // before the batch; empty: no line
  std::string_view addressTemplate;  // each address
  std::string_view between;          // after each address's text but the last (a JSON comma)
  std::string_view suffix;           // after the batch; empty: no line
  std::span<const PresetSetting> settings;
  // For units of K addresses: this line, a {fmt} text in which {k} is the
  // unit's k-th further address (1 … K-1), follows the template once per k.
  std::string_view unitAddressLine;
  // For ledger units (a tag, or --step): the template of a unit's first
  // address where it differs from a plain batch's (U-Boot's ethaddr per board
  // against ethaddr, eth1addr … along one board's batch). Empty: the same.
  std::string_view unitTemplate;
  // The line end of every output of this preset, whatever --crlf or the platform
  // asks, where its reader takes no other (mkenvimage keeps a CR in the value).
  // Empty: the output's.
  std::string_view lineEnd;
  // Every address's text sets the same thing (the device tree's one node): a
  // second address in one output would silently undo the first.
  bool oneAddress = false;
};

std::span<const Preset> presets();
const Preset* presetNamed(std::string_view name);

// The address template of `preset` for `context`, whose settings gain the
// preset's defaults and whose knownSettings its optional names; a problem for
// a required value not given, or a value its check refuses.
std::variant<std::string, TemplateProblem> presetTemplate(const Preset& preset, TemplateContext& context);

// "routeros-macvlan  one /interface macvlan add per address …" and an
// indented line per --set value: what --list-presets prints, LF line ends.
std::string presetListing();

}  // namespace macbatch
