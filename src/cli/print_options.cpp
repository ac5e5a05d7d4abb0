#include "cli/print_options.h"

#include <algorithm>

#include "batch/preset_table.h"
#include "core/mac_format_names.h"
#include "core/quoted_text.h"

namespace macbatch {
namespace {

constexpr std::string_view binaryFormat = "binary";

const CLI::Validator formatCheck(
    [](std::string& text) {
      return macFormatNamed(text) || text == binaryFormat
                 ? std::string()
                 : quotedText(text) + " is not a format (" + std::string(macFormatChoices()) + ", or binary)";
    },
    "", "");

std::string presetNames() {
  std::string names;
  for (const Preset& preset : presets()) names += (names.empty() ? "" : ", ") + std::string(preset.name);
  return names;
}

const CLI::Validator presetCheck(
    [](std::string& text) {
      return presetNamed(text) ? std::string() : quotedText(text) + " is not a preset (" + presetNames() + ")";
    },
    "", "");

const CLI::Validator settingCheck(
    [](std::string& text) {
      const auto parsed = parseTemplateSetting(text);
      const std::string* problem = std::get_if<std::string>(&parsed);
      return problem ? *problem : std::string();
    },
    "", "");

TextArgument textArgument(const std::string& given) {
  if (given.starts_with("@@")) return {given.substr(1), false};
  if (given.starts_with("@")) return {given.substr(1), true};
  return {given, false};
}

}  // namespace

void declarePrintOptions(CLI::App& app, PrintDeclared& d) {
  d.formatOption =
      app.add_option("--format", d.format,
                     "colon (default), hyphen, dot (xxxx.xxxx.xxxx), bare, or binary (six bytes an address)")
          ->type_name("NAME")
          ->check(formatCheck)
          ->group(printGroup);
  d.lowerOption = app.add_flag("--lower", d.lower, "Lower-case hex digits")->group(printGroup);
  d.showVendorOption =
      app.add_flag("--show-vendor", d.showVendor, "Print each address's organisation after a tab")
          ->group(printGroup);
  d.kindOption = app.add_flag("--kind", d.showKind,
                              "With --lookup or --show-vendor: the kind after the organisation (universal or "
                              "local, unicast or multicast, 802c quadrant, registry/length)")
                     ->group(printGroup);
  d.joinedOption = app.add_option("--joined", d.joined,
                                  "Put SEP after every address instead of a line end (default \",\")")
                       ->type_name("[SEP]")
                       ->expected(0, 1)
                       ->default_str("\",\"")
                       ->group(printGroup);
  d.wrapOption = app.add_flag("--wrap", d.wrap, "Put the window's prefix and suffix around the batch")
                     ->group(printGroup);
  d.prefixOption = app.add_option("--prefix", d.prefix, "Wrap with TEXT (or @FILE) before the batch")
                       ->type_name("TEXT")
                       ->group(printGroup);
  d.suffixOption = app.add_option("--suffix", d.suffix, "Wrap with TEXT (or @FILE) after the batch")
                       ->type_name("TEXT")
                       ->group(printGroup);
  d.crlfOption = app.add_flag("--crlf", d.crlf, "End lines with CR LF on every platform")->group(printGroup);
  d.templateOption =
      app.add_option("--template", d.addressTemplate, "Print TEXT (or @FILE) for each address, its {fields} filled in")
          ->type_name("TEXT")
          ->group(printGroup);
  d.presetOption = app.add_option("--preset", d.preset, "Print each address as NAME's configuration (--list-presets)")
                       ->type_name("NAME")
                       ->check(presetCheck)
                       ->excludes(d.templateOption)
                       ->group(printGroup);
  d.setOption = app.add_option("--set", d.settings, "Give the template's field {NAME} this VALUE; repeatable")
                    ->type_name("NAME=VALUE")
                    ->allow_extra_args(false)
                    ->check(settingCheck)
                    ->group(printGroup);
  // {vendor} shows what --show-vendor would; a template's own text stands for the rest.
  for (CLI::Option* layout : {d.joinedOption, d.wrapOption, d.showVendorOption}) {
    d.templateOption->excludes(layout);
    d.presetOption->excludes(layout);
  }
  d.jsonOption = app.add_flag("--json", d.json, "Print a JSON array of {\"address\", \"vendor\", \"kind\"} objects")
                     ->excludes(d.joinedOption)
                     ->excludes(d.wrapOption)
                     ->excludes(d.prefixOption)
                     ->excludes(d.suffixOption)
                     ->excludes(d.templateOption)
                     ->excludes(d.presetOption)
                     ->group(printGroup);
}

std::string templateHelp() {
  std::string text(templateFieldHelp());
  text +=
      "\n"
      "With --template or --preset, --prefix and --suffix are whole lines before and after the\n"
      "batch, printed even for an empty batch (given, they replace a preset's own); --joined,\n"
      "--wrap, --show-vendor and --json do not combine with them. A template's problem (an\n"
      "unknown field, a --set that no field uses, a malformed field) is a usage error naming\n"
      "its column before anything is printed.\n"
      "\n"
      "Presets (--list-presets shows the --set values each takes):\n";
  for (const Preset& preset : presets()) {
    text += "  " + std::string(preset.name) + std::string(18 - std::min<std::size_t>(preset.name.size(), 17), ' ') +
            std::string(preset.summary) + "\n";
  }
  text +=
      "\n"
      "--format binary writes the six bytes of each address and nothing else, never to a\n"
      "terminal: macbatch-cli -n 1 --format binary | dd of=eeprom.bin bs=1 seek=OFFSET conv=notrunc\n\n";
  return text;
}

std::optional<std::string> printOptionsProblem(const PrintDeclared& d) {
  if (d.setOption->count() > 0 && d.templateOption->count() + d.presetOption->count() == 0) {
    return "--set fills a field of --template or --preset; give one";
  }
  if (d.format != binaryFormat) return std::nullopt;
  for (const CLI::Option* other : {d.joinedOption, d.wrapOption, d.prefixOption, d.suffixOption, d.showVendorOption,
                                   d.jsonOption, d.templateOption, d.presetOption, d.setOption, d.lowerOption,
                                   d.crlfOption}) {
    if (other->count() > 0) return "--format binary writes six bytes an address and nothing else: " +
                                   other->get_name() + " does not apply";
  }
  return std::nullopt;
}

void readPrintOptions(const PrintDeclared& d, CliOptions& o) {
  o.binary = d.format == binaryFormat;
  o.format = macFormatNamed(d.format).value_or(MacFormat::colon);
  o.lowerCase = d.lower;
  if (d.joinedOption->count() > 0) o.separator = d.joined;
  if (d.prefixOption->count() > 0) o.prefix = textArgument(d.prefix);
  if (d.suffixOption->count() > 0) o.suffix = textArgument(d.suffix);
  o.wrap = d.wrap || o.prefix || o.suffix;
  o.crlf = d.crlf;
  o.showVendor = d.showVendor;
  o.showKind = d.showKind;
  o.json = d.json;
  if (d.templateOption->count() > 0) o.addressTemplate = textArgument(d.addressTemplate);
  if (d.presetOption->count() > 0) o.preset = d.preset;
  for (const std::string& setting : d.settings) {
    // Checked by settingCheck when it was read.
    o.settings.push_back(std::get<TemplateSetting>(parseTemplateSetting(setting)));
  }
  // A template's prefix and suffix are its own lines, not the window's wrapping.
  if (o.addressTemplate || o.preset) o.wrap = false;
}

}  // namespace macbatch
