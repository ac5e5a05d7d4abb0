#pragma once
// The options that say how a batch is printed, declared once for every command that prints one.

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"

namespace macbatch {

inline constexpr const char* printGroup = "How to print it";

struct PrintDeclared {
  std::string joined, prefix, suffix, format = "colon", addressTemplate, preset;
  std::vector<std::string> settings;
  bool wrap = false, lower = false, crlf = false, showVendor = false, json = false;
  CLI::Option* joinedOption = nullptr;
  CLI::Option* prefixOption = nullptr;
  CLI::Option* suffixOption = nullptr;
  CLI::Option* wrapOption = nullptr;
  CLI::Option* showVendorOption = nullptr;
  CLI::Option* jsonOption = nullptr;
  CLI::Option* formatOption = nullptr;
  CLI::Option* templateOption = nullptr;
  CLI::Option* presetOption = nullptr;
  CLI::Option* setOption = nullptr;
  CLI::Option* lowerOption = nullptr;
  CLI::Option* crlfOption = nullptr;
};

void declarePrintOptions(CLI::App& app, PrintDeclared& d);
// The help's part on --template, its fields and the presets.
std::string templateHelp();
// What the options given together cannot mean, once CLI11 has accepted them.
std::optional<std::string> printOptionsProblem(const PrintDeclared& d);
// Into the print fields of `options`, once CLI11 has accepted the command line.
void readPrintOptions(const PrintDeclared& d, CliOptions& options);

}  // namespace macbatch
