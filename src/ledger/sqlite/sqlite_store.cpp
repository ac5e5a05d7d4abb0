#include "ledger/sqlite/sqlite_store.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <thread>
#include <utility>

#include "core/quoted_text.h"
#include "ledger/location.h"
#include "ledger/sqlite/ledger_files.h"
#include "ledger/user_notice.h"

namespace macbatch::ledger {
namespace {

// Long enough for every other process's allocation ahead of this one to commit.
constexpr auto lockWaitLimit = std::chrono::milliseconds(120'000);
// A wait longer than this is said on a terminal: a person may take a silent one for a hang.
constexpr auto lockWaitWorthSaying = std::chrono::seconds(1);
// Times a reader that cannot write opens the ledger again while another station's arrival or
// departure leaves the WAL's index to be rebuilt, which only a writer can do.
constexpr int readerAttempts = 50;

class Statement {
 public:
  explicit Statement(sqlite3_stmt* statement) : statement_(statement) {}
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return statement_; }

 private:
  sqlite3_stmt* statement_;
};

class SqliteStore final : public Store, private SqlSession {
 public:
  SqliteStore(std::string path, OpenIntent intent)
      : path_(std::move(path)), shown_(escapedText(maskedLocation(path_))) {
    // A new ledger is built under a name of its own beside the final one and linked into place
    // whole once its first transaction has committed: a refused or killed init leaves no file
    // under the ledger's name to block the next one.
    if (intent == OpenIntent::createNew) building_ = buildingName(path_);
    connect(building_.empty() ? path_ : building_, intent);
  }
  ~SqliteStore() override {
    disconnect();
    if (!building_.empty()) removeBuilding();
  }

  std::string name() const override { return shown_; }
  int schemaVersion() override { return version_; }

  void setSchemaVersion(SqlSession&, int version) override {
    execute("PRAGMA user_version = " + std::to_string(version));
  }

  void write(const std::function<void(SqlSession&)>& work) override {
    if (readOnlySnapshot_)
      fail("the file or its folder is read-only to this user, so nothing can be recorded");
    if (sqlite3_db_readonly(database_, "main") == 1)
      fail("the file is read-only, so nothing can be recorded");
    if (version_ == 0) execute("PRAGMA journal_mode = WAL");
    transact("BEGIN IMMEDIATE", work);
    if (!building_.empty()) publish();
  }
  void read(const std::function<void(SqlSession&)>& work) override {
    beginReading();
    finish(work);
    if (readOnlySnapshot_ && stampOf(path_) != snapshotStamp_)
      fail("it changed while it was read (another station wrote to it); read it again");
  }

  bool intact() override {
    const std::vector<SqlRow> rows = run("PRAGMA integrity_check");
    return rows.size() == 1 && textOf(rows[0][0]) == "ok";
  }

 private:
  void connect(const std::string& file, OpenIntent intent, int attempt = 1) {
    int flags = SQLITE_OPEN_READWRITE | (intent == OpenIntent::createNew ? SQLITE_OPEN_CREATE : 0);
    std::string name = file;
    readOnlySnapshot_ = intent == OpenIntent::useExisting && onlyReadable(file);
    if (readOnlySnapshot_) {
      // A reader that cannot write would make the -wal and -shm files with the ledger's own
      // (read-only) mode, and every later writer would fail on them; in a read-only folder it could
      // not make them at all. With no -wal file no station has the ledger open, and the file holds
      // every commit: read it as it stands, making nothing, and check at the end of each reading
      // that no station wrote to it meanwhile.
      name = immutableUri(file);
      flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
      snapshotStamp_ = stampOf(file);
    }
    const int opened = sqlite3_open_v2(name.c_str(), &database_, flags, nullptr);
    if (opened != SQLITE_OK) {
      const std::string reason = database_ ? sqlite3_errmsg(database_) : sqlite3_errstr(opened);
      disconnect();
      throw LedgerError("cannot open the ledger " + shown_ + ": " + reason);
    }
    sqlite3_extended_result_codes(database_, 1);
    sqlite3_busy_handler(database_, waitForLock, this);
    try {
      // Reading the version first: a file that is not a database fails here, before anything
      // could write to it.
      version_ = readVersion();
      execute("PRAGMA synchronous = FULL");
    } catch (...) {
      const bool retry = readerMayRetry() && attempt < readerAttempts;
      disconnect();
      if (!retry) throw;
      std::this_thread::sleep_for(std::chrono::milliseconds(attempt));
      connect(file, intent, attempt + 1);
    }
  }

  // A reader that cannot write finds the WAL's index being rebuilt ("attempt to write a readonly
  // database"), or gone with the last writer between its look and its reading ("unable to open
  // database file", as it may not make the index itself): opened again, it reads what is there.
  bool readerMayRetry() const {
    const int code = sqlite3_errcode(database_) & 0xFF;
    return (code == SQLITE_READONLY || code == SQLITE_CANTOPEN) && sqlite3_db_readonly(database_, "main") == 1;
  }

  // SQLite's own busy timeout, its steps kept, and a word to a person watching once it lasts.
  static int waitForLock(void* store, int attempt) {
    using namespace std::chrono;
    auto& self = *static_cast<SqliteStore*>(store);
    if (attempt == 0) self.waitStart_ = steady_clock::now();
    const auto waited = steady_clock::now() - self.waitStart_;
    if (waited >= lockWaitLimit) return 0;
    if (waited >= lockWaitWorthSaying && !self.saidWaiting_ && userWatches()) {
      tellUser("waiting for another station's change to " + quotedText(self.shown_) + " to finish");
      self.saidWaiting_ = true;
    }
    constexpr int steps[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    const int step = attempt < static_cast<int>(std::size(steps)) ? steps[attempt] : 100;
    std::this_thread::sleep_for(std::min<nanoseconds>(milliseconds(step), lockWaitLimit - waited));
    return 1;
  }

  void disconnect() {
    statements_.clear();
    sqlite3_close(database_);
    database_ = nullptr;
  }

  void removeBuilding() noexcept {
    std::error_code ignored;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
      std::filesystem::remove(pathOf(building_ + suffix), ignored);
    building_.clear();
  }

  // The new ledger, committed in full into its own file, takes the ledger's name; a name taken
  // meanwhile by another init is never replaced.
  void publish() {
    execute("PRAGMA wal_checkpoint(TRUNCATE)");
    disconnect();  // the last connection: SQLite removes the -wal and -shm files
    const std::filesystem::path built = pathOf(building_);
    const std::filesystem::path target = pathOf(path_);
    std::error_code linked;
    std::filesystem::create_hard_link(built, target, linked);
    if (linked && linked != std::errc::file_exists && !std::filesystem::exists(target)) {
      linked.clear();  // a file system without hard links
      std::filesystem::rename(built, target, linked);
    }
    if (linked) {
      removeBuilding();
      throw LedgerError(linked == std::errc::file_exists
                            ? shown_ + " already exists; a new ledger needs a new file"
                            : "cannot make the ledger " + shown_ + ": " + linked.message());
    }
    removeBuilding();
    syncFolder(target);
    connect(path_, OpenIntent::useExisting);
  }

  int readVersion() {
    const std::vector<SqlRow> version = run("PRAGMA user_version");
    const std::int64_t number = version.empty() ? 0 : integerOf(version[0][0]);
    if (number != 0) return static_cast<int>(number);
    const std::vector<SqlRow> tables = run("SELECT count(*) FROM sqlite_master");
    return integerOf(tables.at(0).at(0)) == 0 ? 0 : notALedger;
  }

  // A reader that cannot write may find the WAL's index being rebuilt by a station coming or going
  // ("attempt to write a readonly database"): it opens the ledger again and takes its snapshot
  // then, before anything of the reading has been done.
  void beginReading() {
    for (int attempt = 1;; ++attempt) {
      execute("BEGIN");
      if (sqlite3_exec(database_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) ==
          SQLITE_OK)
        return;
      const bool retry = readerMayRetry();
      const std::string reason = sqlite3_errmsg(database_);
      sqlite3_exec(database_, "ROLLBACK", nullptr, nullptr, nullptr);
      if (!retry || attempt == readerAttempts) fail(reason);
      std::this_thread::sleep_for(std::chrono::milliseconds(attempt));
      disconnect();
      connect(path_, OpenIntent::useExisting);
    }
  }

  void transact(const char* begin, const std::function<void(SqlSession&)>& work) {
    execute(begin);
    finish(work);
  }

  // Runs `work` in the transaction begun, and commits it, or rolls it back on any exception.
  void finish(const std::function<void(SqlSession&)>& work) {
    try {
      work(*this);
      execute("COMMIT");
    } catch (...) {
      sqlite3_exec(database_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  void execute(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(database_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      const std::string reason = message ? message : sqlite3_errmsg(database_);
      sqlite3_free(message);
      fail(reason);
    }
  }

  [[noreturn]] void fail(const std::string& reason) const {
    throw LedgerError("the ledger " + shown_ + ": " + reason);
  }

  sqlite3_stmt* prepared(std::string_view sql) {
    const std::string key(sql);
    if (const auto found = statements_.find(key); found != statements_.end()) return found->second->get();
    // Statements are written with $N; SQLite's numbered form of the same is ?N.
    std::string text = key;
    for (char& c : text) {
      if (c == '$') c = '?';
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(database_, text.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
        SQLITE_OK) {
      fail(sqlite3_errmsg(database_));
    }
    return statements_.emplace(key, std::make_unique<Statement>(statement)).first->second->get();
  }

  std::vector<SqlRow> run(std::string_view sql, std::span<const SqlValue> parameters = {}) override {
    sqlite3_stmt* statement = prepared(sql);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
      const int index = static_cast<int>(i + 1);
      if (const std::int64_t* number = std::get_if<std::int64_t>(&parameters[i])) {
        sqlite3_bind_int64(statement, index, *number);
      } else if (const std::string* text = std::get_if<std::string>(&parameters[i])) {
        sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
      } else {
        sqlite3_bind_null(statement, index);
      }
    }
    std::vector<SqlRow> rows;
    for (;;) {
      const int stepped = sqlite3_step(statement);
      if (stepped == SQLITE_DONE) break;
      if (stepped != SQLITE_ROW) {
        const std::string reason = sqlite3_errmsg(database_);
        sqlite3_reset(statement);
        fail(reason);
      }
      SqlRow row;
      for (int column = 0; column < sqlite3_column_count(statement); ++column) {
        switch (sqlite3_column_type(statement, column)) {
          case SQLITE_INTEGER:
            row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(statement, column)));
            break;
          case SQLITE_NULL:
            row.emplace_back(nullptr);
            break;
          default:
            row.emplace_back(
                std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                            static_cast<std::size_t>(sqlite3_column_bytes(statement, column))));
        }
      }
      rows.push_back(std::move(row));
    }
    sqlite3_reset(statement);
    return rows;
  }

  std::string path_;
  std::string shown_;     // the path as messages give it: control characters escaped, a password masked
  std::string building_;  // while a new ledger is made: the file it is made in
  bool readOnlySnapshot_ = false;
  bool saidWaiting_ = false;
  std::chrono::steady_clock::time_point waitStart_;
  std::string snapshotStamp_;  // of the file when a read-only snapshot was opened
  sqlite3* database_ = nullptr;
  int version_ = 0;
  std::map<std::string, std::unique_ptr<Statement>> statements_;
};

}  // namespace

std::unique_ptr<Store> openSqliteStore(const std::string& path, OpenIntent intent) {
  return std::make_unique<SqliteStore>(path, intent);
}

}  // namespace macbatch::ledger
