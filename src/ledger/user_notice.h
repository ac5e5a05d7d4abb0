#pragma once
// Lines the ledger's stores tell the user while they work (a wait for another station, a server's
// warning), on standard error with the program's name, as its other messages; failures are
// exceptions, never these.

#include <string_view>

namespace macbatch::ledger {

void tellUser(std::string_view line);
// Whether standard error is a terminal, where a person may wonder why nothing happens.
bool userWatches();

}  // namespace macbatch::ledger
