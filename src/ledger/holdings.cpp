#include "ledger/holdings.h"

#include <algorithm>
#include <tuple>

#include "ledger/calendar.h"
#include "ledger/sql_values.h"

namespace macbatch::ledger {
std::optional<std::int64_t> freshHolderAt(SqlSession& session, std::int64_t block, std::uint64_t position) {
  const Parameters parameters = {block, integer(position)};
  const std::vector<SqlRow> rows = session.run(
      "SELECT batch_id, position, count FROM ledger_runs WHERE block_id = $1 AND position <= $2 "
      "AND reissued = 0 ORDER BY position DESC LIMIT 1",
      parameters);
  if (rows.empty() || integerOf(rows[0][1]) + integerOf(rows[0][2]) <= static_cast<std::int64_t>(position)) {
    return std::nullopt;
  }
  return integerOf(rows[0][0]);
}

std::vector<std::int64_t> reissuesAt(SqlSession& session, std::int64_t block, std::uint64_t position) {
  const Parameters parameters = {block, integer(position)};
  std::vector<std::int64_t> batches;
  for (const SqlRow& row :
       session.run("SELECT batch_id FROM ledger_runs WHERE block_id = $1 AND position = $2 "
                   "AND reissued = 1 ORDER BY batch_id",
                   parameters)) {
    batches.push_back(integerOf(row[0]));
  }
  return batches;
}

std::optional<std::int64_t> holderAt(SqlSession& session, std::int64_t block, std::uint64_t position) {
  const std::optional<std::int64_t> fresh = freshHolderAt(session, block, position);
  if (!fresh) return std::nullopt;
  const std::vector<std::int64_t> again = reissuesAt(session, block, position);
  return again.empty() ? *fresh : again.back();
}

bool releasedSince(SqlSession& session, std::int64_t block, std::uint64_t position, std::int64_t holder) {
  const Parameters parameters = {block, integer(position), holder};
  return !session
              .run(
                  "SELECT 1 FROM ledger_releases WHERE block_id = $1 AND position <= $2 AND "
                  "position + count > $2 AND batch_id > $3 LIMIT 1",
                  parameters)
              .empty();
}

void releaseHolding(SqlSession& session, std::int64_t releaseBatch, std::int64_t holder, std::int64_t block,
                    std::uint64_t from, std::uint64_t count) {
  const std::uint64_t to = from + count;
  // Everything after the holding began ends it: a later release, or a later batch taking it again.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ended;  // [from, to)
  const Parameters range = {block, holder, integer(from), integer(to)};
  for (const SqlRow& row : session.run("SELECT position, count FROM ledger_releases WHERE block_id = $1 AND "
                                       "batch_id > $2 AND position < $4 AND position + count > $3",
                                       range)) {
    const std::uint64_t position = static_cast<std::uint64_t>(integerOf(row[0]));
    ended.emplace_back(position, position + static_cast<std::uint64_t>(integerOf(row[1])));
  }
  for (const SqlRow& row :
       session.run("SELECT position FROM ledger_runs WHERE block_id = $1 AND reissued = 1 "
                   "AND batch_id > $2 AND position >= $3 AND position < $4",
                   range)) {
    const std::uint64_t position = static_cast<std::uint64_t>(integerOf(row[0]));
    ended.emplace_back(position, position + 1);
  }
  std::sort(ended.begin(), ended.end());
  std::uint64_t next = from;
  const auto record = [&](std::uint64_t until) {
    if (until <= next) return;
    const Parameters parameters = {block, integer(next), integer(until - next), releaseBatch};
    session.run("INSERT INTO ledger_releases (block_id, position, count, batch_id) VALUES ($1, $2, $3, $4)",
                parameters);
  };
  for (const auto& [endedFrom, endedTo] : ended) {
    record(std::min(endedFrom, to));
    next = std::max(next, endedTo);
  }
  record(to);
}

std::optional<std::string> reissueCutoff(const std::string& now, std::uint64_t days) {
  // Whole days change only the date; the time of day stays, so the comparison is to the second.
  const std::optional<std::string> day = dayAfter(now.substr(0, 10), -static_cast<std::int64_t>(days));
  if (!day) return std::nullopt;
  return *day + now.substr(10);
}

OutOfQuarantine::OutOfQuarantine(SqlSession& session, const std::string& cutoff) {
  // Times are compared here, not in SQL, where a server's collation might order text otherwise.
  for (const SqlRow& row : session.run("SELECT b.time, r.batch_id, r.block_id, r.position, r.count FROM "
                                       "ledger_releases r JOIN ledger_batches b ON b.id = r.batch_id")) {
    std::string time = textOf(row[0]);
    if (time > cutoff) continue;
    releases_.push_back({std::move(time), integerOf(row[1]), integerOf(row[2]),
                         static_cast<std::uint64_t>(integerOf(row[3])),
                         static_cast<std::uint64_t>(integerOf(row[4]))});
  }
  std::sort(releases_.begin(), releases_.end(), [](const Release& a, const Release& b) {
    return std::tie(a.time, a.batch, a.block, a.position) < std::tie(b.time, b.batch, b.block, b.position);
  });
  for (const SqlRow& row : session.run("SELECT block_id, position, max(batch_id) FROM ledger_runs WHERE "
                                       "reissued = 1 GROUP BY block_id, position")) {
    lastTaken_[{integerOf(row[0]), static_cast<std::uint64_t>(integerOf(row[1]))}] = integerOf(row[2]);
  }
}

bool OutOfQuarantine::current(const Release& release, std::uint64_t position) const {
  const auto taken = lastTaken_.find({release.block, position});
  return taken == lastTaken_.end() || taken->second < release.batch;
}

void OutOfQuarantine::forEach(const std::function<bool(std::int64_t, std::uint64_t)>& visit) const {
  for (const Release& release : releases_) {
    for (std::uint64_t position = release.position; position < release.position + release.count; ++position) {
      if (current(release, position) && !visit(release.block, position)) return;
    }
  }
}

std::uint64_t OutOfQuarantine::count(std::int64_t block) const {
  std::uint64_t total = 0;
  for (const Release& release : releases_) {
    if (release.block != block) continue;
    total += release.count;
    // Only the positions taken again need a look; there are few of them.
    for (auto taken = lastTaken_.lower_bound({block, release.position});
         taken != lastTaken_.end() && taken->first.first == block &&
         taken->first.second < release.position + release.count;
         ++taken) {
      total -= taken->second > release.batch;
    }
  }
  return total;
}

bool OutOfQuarantine::contains(std::int64_t block, std::uint64_t position) const {
  return std::any_of(releases_.begin(), releases_.end(), [&](const Release& release) {
    return release.block == block && release.position <= position &&
           position < release.position + release.count && current(release, position);
  });
}

std::optional<OutOfQuarantine> reissuableAt(SqlSession& session, std::optional<std::uint64_t> reuseAfterDays,
                                            const std::string& now) {
  if (!reuseAfterDays) return std::nullopt;
  const std::optional<std::string> cutoff = reissueCutoff(now, *reuseAfterDays);
  if (!cutoff) return std::nullopt;
  return OutOfQuarantine(session, *cutoff);
}

}  // namespace macbatch::ledger
