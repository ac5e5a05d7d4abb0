#pragma once
// Who runs the program, where and when: what the ledger records with each change.

#include <string>

namespace macbatch {

std::string userName();
std::string hostName();
// Now, as 2026-12-01T10:00:00Z.
std::string utcTimestamp();

}  // namespace macbatch
