#include "ledger/postgres/postgres_store.h"

#include <chrono>
#include <random>
#include <thread>

#include "core/quoted_text.h"
#include "ledger/location.h"
#include "ledger/postgres/libpq_calls.h"
#include "ledger/user_notice.h"

namespace macbatch::ledger {
namespace {

constexpr int maximumAttempts = 1000;

// A failure the server says a retry of the whole transaction may cure.
class ConflictError : public LedgerError {
 public:
  using LedgerError::LedgerError;
};

// A table made meanwhile by another station's init: the catalogue's unique index, or the name.
bool isTableTaken(const char* state) {
  const std::string_view code = state ? state : "";
  return code == "23505" || code == "42P07";
}

// The server's warnings (a shutdown under way, a connection about to end) reach the user as the
// program's own lines on standard error, masked like every other message from libpq.
void showNotice(void* uri, const char* message) {
  std::string text = maskedServerMessage(message ? message : "", *static_cast<const std::string*>(uri));
  while (!text.empty() && text.back() == '\n') text.pop_back();
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    tellUser(escapedText(text.substr(start, end - start)));
    start = end + 1;
  }
}

bool isConflict(const char* state) {
  const std::string_view code = state ? state : "";
  return code == "40001" || code == "40P01";  // serialisation failure, deadlock
}

struct ResultDeleter {
  void operator()(PGresult* result) const { libpq().clear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

class PostgresStore final : public Store, private SqlSession {
 public:
  PostgresStore(const std::string& uri, ChangeClock clock)
      : uri_(uri), name_(escapedText(maskedLocation(uri))), clock_(clock) {
    connection_ = libpq().connectdb(uri.c_str());
    if (libpq().status(connection_) != CONNECTION_OK) {
      const std::string reason = maskedServerMessage(libpq().errorMessage(connection_), uri_);
      libpq().finish(connection_);
      throw LedgerError("cannot reach the ledger " + name_ + ": " + trimmed(reason));
    }
    libpq().setNoticeProcessor(connection_, showNotice, &uri_);
    run("SET client_min_messages = warning");
  }
  ~PostgresStore() override { libpq().finish(connection_); }

  std::string name() const override { return name_; }

  int schemaVersion() override {
    const std::vector<SqlRow> meta = run("SELECT to_regclass('ledger_meta') IS NOT NULL");
    if (textOf(meta.at(0).at(0)) == "t") {
      const std::vector<SqlRow> version = run("SELECT value FROM ledger_meta WHERE name = 'schema_version'");
      return version.empty() ? notALedger : std::stoi(textOf(version[0][0]));
    }
    const std::vector<SqlRow> tables =
        run("SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema()");
    return integerOf(tables.at(0).at(0)) == 0 ? 0 : notALedger;
  }

  void setSchemaVersion(SqlSession& session, int version) override {
    const SqlValue parameters[] = {std::to_string(version)};
    session.run("INSERT INTO ledger_meta (name, value) VALUES ('schema_version', $1)", parameters);
  }

  void write(const std::function<void(SqlSession&)>& work) override {
    std::minstd_rand jitter(std::random_device{}());
    for (int attempt = 1;; ++attempt) {
      try {
        transact("BEGIN ISOLATION LEVEL SERIALIZABLE", work);
        return;
      } catch (const ConflictError&) {
        if (attempt == maximumAttempts) throw;
        std::this_thread::sleep_for(std::chrono::microseconds(jitter() % (1000 * std::min(attempt, 50))));
      }
    }
  }

  void read(const std::function<void(SqlSession&)>& work) override {
    transact("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", work);
  }

  bool intact() override { return schemaVersion() > 0; }

  // The server's clock, one for every station; now() is the transaction's start, so every row of a
  // change carries the same time.
  std::string recordTime(const std::string& stationTime) override {
    if (clock_ == ChangeClock::station) return SqlSession::recordTime(stationTime);
    const std::vector<SqlRow> now =
        run("SELECT to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"')");
    return SqlSession::recordTime(textOf(now.at(0).at(0)));
  }

 private:
  static std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
  }

  void transact(const char* begin, const std::function<void(SqlSession&)>& work) {
    run(begin);
    try {
      work(*this);
      run("COMMIT");
    } catch (...) {
      // A COMMIT that failed has already ended the transaction; a ROLLBACK then would only make
      // the server warn on standard error that there is nothing to roll back.
      if (libpq().transactionStatus(connection_) != PQTRANS_IDLE)
        Result(libpq().exec(connection_, "ROLLBACK"));
      throw;
    }
  }

  std::vector<SqlRow> run(std::string_view sql, std::span<const SqlValue> parameters = {}) override {
    std::vector<std::string> texts;
    texts.reserve(parameters.size());
    std::vector<const char*> values;
    for (const SqlValue& value : parameters) {
      if (std::holds_alternative<std::nullptr_t>(value)) {
        values.push_back(nullptr);
        continue;
      }
      texts.push_back(textOf(value));
      values.push_back(texts.back().c_str());
    }
    const std::string statement(sql);
    const Result result(libpq().execParams(connection_, statement.c_str(), static_cast<int>(values.size()),
                                           nullptr, values.data(), nullptr, nullptr, 0));
    const ExecStatusType status = libpq().resultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      const std::string reason = trimmed(maskedServerMessage(libpq().resultErrorMessage(result.get()), uri_));
      const char* state = libpq().resultErrorField(result.get(), PG_DIAG_SQLSTATE);
      if (isConflict(state)) throw ConflictError(reason);
      if (isTableTaken(state) && statement.starts_with("CREATE TABLE"))
        throw LedgerError("there is already something in " + name_ + "; a ledger needs its own");
      if (libpq().status(connection_) != CONNECTION_OK)
        throw LedgerError("lost the ledger " + name_ + ": " + reason);
      throw LedgerError("the ledger " + name_ + ": " + reason);
    }
    std::vector<SqlRow> rows;
    const int columns = libpq().nfields(result.get());
    for (int row = 0; row < libpq().ntuples(result.get()); ++row) {
      SqlRow values;
      for (int column = 0; column < columns; ++column) {
        if (libpq().getisnull(result.get(), row, column)) {
          values.emplace_back(nullptr);
        } else if (const Oid type = libpq().ftype(result.get(), column);
                   type == 20 || type == 23) {  // int8, int4
          values.emplace_back(
              static_cast<std::int64_t>(std::stoll(libpq().getvalue(result.get(), row, column))));
        } else {
          values.emplace_back(
              std::string(libpq().getvalue(result.get(), row, column),
                          static_cast<std::size_t>(libpq().getlength(result.get(), row, column))));
        }
      }
      rows.push_back(std::move(values));
    }
    return rows;
  }

  std::string uri_;
  std::string name_;
  ChangeClock clock_;
  PGconn* connection_ = nullptr;
};

}  // namespace

std::unique_ptr<Store> openPostgresStore(const std::string& uri, ChangeClock clock) {
  return std::make_unique<PostgresStore>(uri, clock);
}

}  // namespace macbatch::ledger
