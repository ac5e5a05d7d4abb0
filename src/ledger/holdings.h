#pragma once
// Who holds a unit, and which released units may be handed out again. A position of a block is
// held first by the batch whose run took it from the cursor, then, once released and out of the
// ledger's quarantine, by each batch that takes it again (a run of one position marked `reissued`).
// Each holding ends in at most one release. Nothing is rewritten: the history only grows.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ledger/store.h"

namespace macbatch::ledger {

// The batch whose run took the position from the cursor, if one did.
std::optional<std::int64_t> freshHolderAt(SqlSession& session, std::int64_t block, std::uint64_t position);
// The batch holding the position now: the last one to take it.
std::optional<std::int64_t> holderAt(SqlSession& session, std::int64_t block, std::uint64_t position);
// Every batch that took the position again after a release, oldest first.
std::vector<std::int64_t> reissuesAt(SqlSession& session, std::int64_t block, std::uint64_t position);
// Whether the holding of `holder` at the position has been released.
bool releasedSince(SqlSession& session, std::int64_t block, std::uint64_t position, std::int64_t holder);

// Records as released, by `releaseBatch`, the positions [from, from + count) that `holder` still holds
// and has not released yet; the others are left alone, so that a unit handed out again since, or
// released twice, keeps one truthful release per holding.
void releaseHolding(SqlSession& session, std::int64_t releaseBatch, std::int64_t holder, std::int64_t block,
                    std::uint64_t from, std::uint64_t count);

// The latest release time (as the ledger records times: ISO 8601 UTC) a unit may carry to be handed
// out again at `now`, with `days` of quarantine; none when `now` cannot be read, so nothing is.
std::optional<std::string> reissueCutoff(const std::string& now, std::uint64_t days);

// The released units whose release is no later than a cutoff and that nobody took again since.
class OutOfQuarantine {
 public:
  OutOfQuarantine(SqlSession& session, const std::string& cutoff);

  // Visits them oldest release first (so that a unit goes back out as late as it can), until
  // `visit` returns false.
  void forEach(const std::function<bool(std::int64_t block, std::uint64_t position)>& visit) const;
  std::uint64_t count(std::int64_t block) const;
  bool contains(std::int64_t block, std::uint64_t position) const;

 private:
  struct Release {
    std::string time;
    std::int64_t batch;
    std::int64_t block;
    std::uint64_t position, count;
  };
  bool current(const Release& release, std::uint64_t position) const;

  std::vector<Release> releases_;                                             // oldest first
  std::map<std::pair<std::int64_t, std::uint64_t>, std::int64_t> lastTaken_;  // the latest reissue of each
};

// The released units that may be handed out again at `now` after `reuseAfterDays` of quarantine;
// none when the ledger never reissues (no quarantine) or `now` cannot be read.
std::optional<OutOfQuarantine> reissuableAt(SqlSession& session, std::optional<std::uint64_t> reuseAfterDays,
                                            const std::string& now);

}  // namespace macbatch::ledger
