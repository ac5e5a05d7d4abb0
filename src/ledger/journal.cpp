#include "ledger/journal.h"

#include <vector>

#include "ledger/sql_values.h"

namespace macbatch::ledger {
namespace {

std::int64_t nextId(SqlSession& session, const char* table) {
  const std::string sql = std::string("SELECT coalesce(max(id), 0) + 1 FROM ") + table;
  const std::vector<SqlRow> rows = session.run(sql);
  if (rows.size() != 1 || rows[0].size() != 1)
    throw damaged(std::string("the table ") + table + " cannot be read");
  return integerOf(rows[0][0]);
}

}  // namespace

std::int64_t addBatch(SqlSession& session, const char* kind, const std::optional<std::string>& tag,
                      const Actor& actor) {
  const std::int64_t id = nextId(session, "ledger_batches");
  const Parameters parameters = {id, std::string(kind), tag ? SqlValue(*tag) : SqlValue(nullptr),
                                 session.recordTime(actor.time), actor.user, actor.host};
  session.run(
      "INSERT INTO ledger_batches (id, kind, tag, time, user_name, host) VALUES ($1, $2, $3, $4, $5, $6)",
      parameters);
  return id;
}

void appendLog(SqlSession& session, const Actor& actor) {
  const Parameters parameters = {nextId(session, "ledger_log"), session.recordTime(actor.time), actor.user,
                                 actor.host, actor.version, actor.commandLine};
  session.run(
      "INSERT INTO ledger_log (id, time, user_name, host, version, command) VALUES ($1, $2, $3, $4, $5, $6)",
      parameters);
}

BatchInfo batchInfo(SqlSession& session, std::int64_t batch) {
  const Parameters parameters = {batch};
  const std::vector<SqlRow> rows =
      session.run("SELECT tag, time, user_name, host FROM ledger_batches WHERE id = $1", parameters);
  if (rows.empty()) return {};
  return {textOf(rows[0][0]), textOf(rows[0][1]), textOf(rows[0][2]), textOf(rows[0][3])};
}

}  // namespace macbatch::ledger
