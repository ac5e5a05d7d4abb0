#pragma once
// How the check prints its findings: one line each, "FILE:LINE: KIND: ADDRESS DETAIL" (a line that
// is not an address shown quoted instead of the address), or one JSON document of
// {"findings": [...], "summary": {...}}; and the summary that counts each kind.

#include <string>
#include <vector>

#include "batch/byte_sink.h"
#include "check/list_check.h"

namespace macbatch {

// The name of standard input in findings.
inline constexpr std::string_view standardInputName = "(standard input)";

class CheckReport final : public FindingSink {
 public:
  // `sourceNames` by source number, as the user gave them; they outlive the report.
  CheckReport(BufferedWriter& out, bool json, std::string lineEnd,
              const std::vector<std::string>& sourceNames)
      : out_(out), json_(json), lineEnd_(std::move(lineEnd)), names_(sourceNames) {}

  void report(const Finding& finding) override;
  // JSON: the summary and the end of the document; text: nothing (see summaryLine).
  void finish(const CheckCounts& counts);

 private:
  void appendPlace(std::string& out, const Place& place) const;

  BufferedWriter& out_;
  bool json_;
  std::string lineEnd_;
  const std::vector<std::string>& names_;
  bool started_ = false;
};

// "N lines, N addresses (N distinct): N not-address, N repeated, ..." with every kind of the table.
std::string summaryLine(const CheckCounts& counts);

}  // namespace macbatch
