#include "check/check_report.h"

#include "batch/json_text.h"
#include "core/quoted_text.h"

namespace macbatch {

void CheckReport::appendPlace(std::string& out, const Place& place) const {
  out += escapedText(names_[place.source]);
  out += ':';
  out += std::to_string(place.line);
}

void CheckReport::report(const Finding& finding) {
  std::string& out = out_.buffer();
  const std::string_view kind = findingKindName(finding.kind);
  if (!json_) {
    appendPlace(out, finding.place);
    out += ": ";
    out += kind;
    out += ": ";
    if (!finding.address) {
      out += quotedInput(finding.detail);
    } else {
      appendMacAddress(out, *finding.address, MacFormat::colon);
      if (finding.first) {
        out += " first at ";
        appendPlace(out, *finding.first);
      }
      if (!finding.detail.empty()) out += ' ';
      out += finding.detail;
    }
    out += lineEnd_;
    out_.flushWhenFull();
    return;
  }
  out += started_ ? "," : "{\"findings\": [";
  started_ = true;
  out += lineEnd_;
  out += "  {\"file\": ";
  appendJsonString(out, names_[finding.place.source]);
  out += ", \"line\": " + std::to_string(finding.place.line) + ", \"kind\": \"";
  out += kind;
  out += "\", \"address\": ";
  if (finding.address) {
    out += '"';
    appendMacAddress(out, *finding.address, MacFormat::colon);
    out += '"';
  } else {
    out += "null";
  }
  out += ", \"detail\": ";
  appendJsonString(out, finding.detail);
  if (finding.first) {
    out += ", \"first\": {\"file\": ";
    appendJsonString(out, names_[finding.first->source]);
    out += ", \"line\": " + std::to_string(finding.first->line) + "}";
  }
  out += '}';
  out_.flushWhenFull();
}

void CheckReport::finish(const CheckCounts& counts) {
  if (!json_) return;
  std::string& out = out_.buffer();
  out += started_ ? lineEnd_ + "], " : "{\"findings\": [], ";
  out += "\"summary\": {\"lines\": " + std::to_string(counts.lines) +
         ", \"addresses\": " + std::to_string(counts.addresses) +
         ", \"distinct\": " + std::to_string(counts.distinct);
  for (const FindingKindName& entry : findingKindNames) {
    out += ", \"";
    out += entry.name;
    out += "\": " + std::to_string(counts.findings[static_cast<std::size_t>(entry.kind)]);
  }
  out += "}}";
  out += lineEnd_;
}

std::string summaryLine(const CheckCounts& counts) {
  std::string line = std::to_string(counts.lines) + (counts.lines == 1 ? " line, " : " lines, ") +
                     std::to_string(counts.addresses) +
                     (counts.addresses == 1 ? " address (" : " addresses (") +
                     std::to_string(counts.distinct) + " distinct):";
  for (const FindingKindName& entry : findingKindNames) {
    line += (entry.kind == findingKindNames.front().kind ? " " : ", ");
    line += std::to_string(counts.findings[static_cast<std::size_t>(entry.kind)]);
    line += ' ';
    line += entry.name;
  }
  return line;
}

}  // namespace macbatch
