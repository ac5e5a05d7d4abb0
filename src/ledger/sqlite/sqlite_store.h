#pragma once
// A ledger in one SQLite file: WAL, one writer at a time through BEGIN IMMEDIATE, every commit synced
// to the disk, the schema's version in PRAGMA user_version.

#include <memory>
#include <string>

#include "ledger/store.h"

namespace macbatch::ledger {

enum class OpenIntent { createNew, useExisting };

// Throws LedgerError naming the file when it cannot be opened as asked; a file that exists is
// never created, and one that does not is never made by useExisting.
std::unique_ptr<Store> openSqliteStore(const std::string& path, OpenIntent intent);

}  // namespace macbatch::ledger
