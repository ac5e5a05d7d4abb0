#include "cli/print_options.h"

#include "core/mac_format_names.h"
#include "core/quoted_text.h"

namespace macbatch {
namespace {

const CLI::Validator formatCheck(
    [](std::string& text) {
      return macFormatNamed(text) ? std::string()
                                  : quotedText(text) + " is not a format (" + std::string(macFormatChoices()) + ")";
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
      app.add_option("--format", d.format, "colon (default), hyphen, dot (xxxx.xxxx.xxxx) or bare")
          ->type_name("NAME")
          ->check(formatCheck)
          ->group(printGroup);
  app.add_flag("--lower", d.lower, "Lower-case hex digits")->group(printGroup);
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
  app.add_flag("--crlf", d.crlf, "End lines with CR LF on every platform")->group(printGroup);
  d.jsonOption = app.add_flag("--json", d.json, "Print a JSON array of {\"address\", \"vendor\", \"kind\"} objects")
                     ->excludes(d.joinedOption)
                     ->excludes(d.wrapOption)
                     ->excludes(d.prefixOption)
                     ->excludes(d.suffixOption)
                     ->group(printGroup);
}

void readPrintOptions(const PrintDeclared& d, CliOptions& o) {
  o.format = *macFormatNamed(d.format);
  o.lowerCase = d.lower;
  if (d.joinedOption->count() > 0) o.separator = d.joined;
  if (d.prefixOption->count() > 0) o.prefix = textArgument(d.prefix);
  if (d.suffixOption->count() > 0) o.suffix = textArgument(d.suffix);
  o.wrap = d.wrap || o.prefix || o.suffix;
  o.crlf = d.crlf;
  o.showVendor = d.showVendor;
  o.showKind = d.showKind;
  o.json = d.json;
}

}  // namespace macbatch
