#pragma once
// The one interface a ledger's storage offers: transactions of parameterised SQL statements.
// The ledger's logic and its statements are written once, above this seam; a store only connects,
// runs statements with bound parameters, and makes a write transaction all or nothing and durable.

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace macbatch::ledger {

// A failure the user must hear about; the text names what failed. Nothing has been recorded.
class LedgerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string>;
using SqlRow = std::vector<SqlValue>;

// Statements name their parameters $1, $2, ... in order of first use; values are only ever bound,
// never spliced into the text.
class SqlSession {
 public:
  virtual ~SqlSession() = default;
  virtual std::vector<SqlRow> run(std::string_view sql, std::span<const SqlValue> parameters = {}) = 0;
  // The time (ISO 8601, UTC) to record for a change in this transaction, given the station's:
  // never earlier than the latest the ledger holds, so that a station whose clock is behind cannot
  // shorten a quarantine. A store with a clock of its own (a server) gives that instead.
  virtual std::string recordTime(const std::string& stationTime);
};

std::int64_t integerOf(const SqlValue& value);
std::string textOf(const SqlValue& value);  // empty for NULL

inline constexpr int notALedger = -1;

// Whose clock times a change: the server's where the store has one, or else the station's; tests
// that set the time of each change take the station's.
enum class ChangeClock { storeFirst, station };

class Store {
 public:
  virtual ~Store() = default;
  // The location as it may be shown: any password masked.
  virtual std::string name() const = 0;
  // The schema's version: 0 when the storage holds nothing, notALedger when it holds something else.
  virtual int schemaVersion() = 0;
  virtual void setSchemaVersion(SqlSession& session, int version) = 0;
  // Runs `work` in one transaction that no other writer interleaves with, and commits it durably
  // before returning. A conflict with another station may run `work` again from the start, so it
  // keeps no state from an earlier attempt. An exception from `work` rolls everything back.
  virtual void write(const std::function<void(SqlSession&)>& work) = 0;
  // A consistent snapshot for reading.
  virtual void read(const std::function<void(SqlSession&)>& work) = 0;
  // Whether the storage passes its own integrity check.
  virtual bool intact() = 0;
};

}  // namespace macbatch::ledger
