#pragma once
// Where a ledger lives: a postgresql:// URI names a server, anything else an SQLite file.

#include <string>

namespace macbatch::ledger {

bool isServerLocation(const std::string& location);
// Throws LedgerError for a name that keeps no ledger on disk: empty, SQLite's :memory:, or one of
// SQLite's own file: URIs (which may name an in-memory database or another file than it seems).
void checkLocation(const std::string& location);
// The text as it may be printed or logged: every password it could hold replaced by ***. Reads a
// URI as libpq does, and also as a person may have meant it (a '/' or '@' inside the password),
// hiding both; keyword/value connection strings likewise. Any text may be given: an argument of a
// command line is masked the same way.
std::string maskedLocation(const std::string& location);
// libpq's own message about `location`, which may quote the URI or a piece of its password, with
// every such piece hidden.
std::string maskedServerMessage(const std::string& message, const std::string& location);

}  // namespace macbatch::ledger
