// Files that are not a ledger this program can use: each is refused with its name, and left as it was.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "ledger/ledger.h"
#include "ledger/sqlite/sqlite_store.h"
#include "support/temp_folder.h"

namespace macbatch::ledger {
namespace {

using testing::TempFolder;

const Actor someone{"2026-12-01T10:00:00Z", "tester", "bench-7", "1.1.0", "test"};

void makeLedger(const std::string& path) {
  const std::unique_ptr<Store> store = openSqliteStore(path, OpenIntent::createNew);
  Ledger ledger =
      Ledger::create(*store, {{{0x020000000000, 0x0200000000FF}}, Order::sequential, 1, {}, {}}, someone);
  AllocationRequest request;
  request.units = 100;
  request.batchTag = std::string(3000, 't');  // spreads the ledger over several pages
  ledger.allocate(request, someone);
}

void runSql(const std::string& path, const char* sql) {
  sqlite3* database = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &database), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(database, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(database);
}

// Opens the file as the program does and allocates from it.
std::string errorOfUsing(const std::string& path) {
  try {
    const std::unique_ptr<Store> store = openSqliteStore(path, OpenIntent::useExisting);
    Ledger ledger = Ledger::open(*store);
    AllocationRequest request;
    ledger.allocate(request, someone);
  } catch (const LedgerError& error) {
    return error.what();
  }
  return "";
}

TEST(SqliteLedgerFile, WhatIsNotAUsableLedgerIsRefusedByNameAndLeftAsItWas) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* reason;
  };
  const Case cases[] = {
      {"text", [](const std::string& path) { std::ofstream(path) << "serial,address\n"; }, "not a database"},
      {"other-database",
       [](const std::string& path) { runSql(path, "CREATE TABLE inventory (serial TEXT, address TEXT)"); },
       "is not a ledger"},
      {"newer",
       [](const std::string& path) {
         makeLedger(path);
         runSql(path, "PRAGMA user_version = 99");
       },
       "newer"},
      {"damaged",
       [](const std::string& path) {
         makeLedger(path);
         runSql(path, "PRAGMA wal_checkpoint(TRUNCATE)");
         std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
         file.seekp(100);
         file << std::string(3000, '\x5A');
       },
       "malformed"},
      {"missing", [](const std::string&) {}, "cannot open"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const std::string path = folder.text(c.name);
    c.make(path);
    const std::string before = std::filesystem::exists(path) ? TempFolder::read(path) : "";
    const std::vector<std::string> namesBefore = folder.names();
    const std::string error = errorOfUsing(path);
    EXPECT_NE(error.find(path), std::string::npos) << c.name << ": " << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(std::filesystem::exists(path) ? TempFolder::read(path) : "", before) << c.name;
    EXPECT_EQ(folder.names(), namesBefore) << c.name;
  }
}

TEST(SqliteLedgerFile, ALedgerPassesTheIntegrityCheckAndIsKeptInWalMode) {
  TempFolder folder;
  makeLedger(folder.text("ledger"));
  runSql(folder.text("ledger"), "PRAGMA wal_checkpoint(TRUNCATE)");
  const std::unique_ptr<Store> store = openSqliteStore(folder.text("ledger"), OpenIntent::useExisting);
  EXPECT_TRUE(store->intact());
  // Byte 18 of the header: 2 for WAL.
  EXPECT_EQ(TempFolder::read(folder.path() / "ledger").at(18), 2);
}

}  // namespace
}  // namespace macbatch::ledger
