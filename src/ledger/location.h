#pragma once
// Where a ledger lives: a postgresql:// URI names a server, anything else an SQLite file.

#include <string>

namespace macbatch::ledger {

bool isServerLocation(const std::string& location);
// The location as it may be printed or logged: a password in a URI replaced by ***.
std::string maskedLocation(const std::string& location);

}  // namespace macbatch::ledger
