#pragma once
// One field of a CSV line, as the programs write them.

#include <string>
#include <string_view>

namespace macbatch {

// Quoted where the text holds a comma, a quote or a line end. A field that a spreadsheet could take
// for a formula (one that starts with =, +, -, @, a tab or a CR) is quoted and led by an apostrophe,
// as spreadsheet-safe CSV writers do, so that opening the file runs nothing.
void appendCsvField(std::string& out, std::string_view text);

}  // namespace macbatch
