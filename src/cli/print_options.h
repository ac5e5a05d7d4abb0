#pragma once
// The options that say how a batch is printed, declared once for every command that prints one.

#include <CLI/CLI.hpp>
#include <string>

#include "cli/options.h"

namespace macbatch {

inline constexpr const char* printGroup = "How to print it";

struct PrintDeclared {
  std::string joined, prefix, suffix, format = "colon";
  bool wrap = false, lower = false, crlf = false, showVendor = false, showKind = false, json = false;
  CLI::Option* joinedOption = nullptr;
  CLI::Option* prefixOption = nullptr;
  CLI::Option* suffixOption = nullptr;
  CLI::Option* wrapOption = nullptr;
  CLI::Option* showVendorOption = nullptr;
  CLI::Option* kindOption = nullptr;
  CLI::Option* jsonOption = nullptr;
  CLI::Option* formatOption = nullptr;
};

void declarePrintOptions(CLI::App& app, PrintDeclared& d);
// Into the print fields of `options`, once CLI11 has accepted the command line.
void readPrintOptions(const PrintDeclared& d, CliOptions& options);

}  // namespace macbatch
