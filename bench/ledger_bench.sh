#!/usr/bin/env bash
# Times `macbatch-cli ledger` against the floors of what people build by hand,
# side by side, in one run:
#   - one request of 10^6 sequential addresses, against the same count of
#     `macbatch-cli -n 1000000 --allow-duplicates` plus one durable commit;
#   - a release of 50 addresses in random order on a /24 after 2*10^6
#     allocations, against one transaction that inserts 50 rows and commits;
#   - one allocation and one status after an import of 10^6 addresses,
#     against the same on a fresh ledger, and the import itself, in time and
#     peak memory;
#   - single-address allocations per second, one process at a time and 8 at
#     once, against a bare loop that does the least an audited allocation must
#     (advance a counter, insert one row, commit with the same durability) with
#     the store's own client, in SQLite and PostgreSQL; and PostgreSQL's
#     `SELECT nextval()` for scale.
# Each allocation, ours or the floor's, is a process of its own, as a station
# that runs one per device would do it. PostgreSQL is a throw-away server
# (tests/ledger/with_postgres.sh).
#
# Usage: ledger_bench.sh PATH/TO/macbatch-cli   (a Release build: cmake --preset bench)
set -euo pipefail

cli=$(realpath "${1:?usage: ledger_bench.sh PATH/TO/macbatch-cli}")
here=$(cd "$(dirname "$0")" && pwd)
if [[ -z ${MACBATCH_TEST_POSTGRES_HOST:-} ]]; then
  exec bash "$here/../tests/ledger/with_postgres.sh" bash "$0" "$cli"
fi
singles=${LEDGER_BENCH_SINGLES:-200}  # per process
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pg_host=$MACBATCH_TEST_POSTGRES_HOST
pg_bin=$MACBATCH_TEST_POSTGRES_BIN

now() { date +%s.%N; }
seconds_of() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
rate_of() { awk -v n="$1" -v s="$2" 'BEGIN { printf "%.0f", n / s }'; }
ratio_of() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# parallel_rate PROCESSES COMMAND...: operations per second when PROCESSES run
# COMMAND $singles times each, all at once.
parallel_rate() {
  local processes=$1 start end
  shift
  start=$(now)
  for _ in $(seq "$processes"); do
    (for _ in $(seq "$singles"); do "$@" >/dev/null; done) &
  done
  wait
  end=$(now)
  rate_of $((processes * singles)) "$(seconds_of "$start" "$end")"
}

pg_uri() { echo "postgresql:///$1?host=$pg_host&user=ledger"; }
new_pg() { "$pg_bin/createdb" -h "$pg_host" -U ledger "$1"; pg_uri "$1"; }
psql_run() { psql -q -X -h "$pg_host" -U ledger -d "$1" -c "$2"; }

# The hand-made floors: a counter and a table of allocations, in each store.
floor_schema="CREATE TABLE counter (value BIGINT NOT NULL); INSERT INTO counter VALUES (0);
CREATE TABLE allocations (address BIGINT NOT NULL, time TEXT NOT NULL, user_name TEXT NOT NULL, host TEXT NOT NULL);"
floor_step="UPDATE counter SET value = value + 1;
INSERT INTO allocations SELECT value, '2026-01-01T00:00:00Z', 'bench', 'station' FROM counter;"
make_sqlite_floor() {
  sqlite3 "$1" "PRAGMA journal_mode = WAL;" >/dev/null
  sqlite3 "$1" "$floor_schema"
}
sqlite_floor_step() {
  sqlite3 "$1" ".timeout 60000" "PRAGMA synchronous = FULL;" "BEGIN IMMEDIATE; $floor_step COMMIT;"
}
# The counter's row lock orders the stations; synchronous_commit is on, as for the ledger.
pg_floor_step() {
  psql_run "$1" "WITH next AS (UPDATE counter SET value = value + 1 RETURNING value)
INSERT INTO allocations SELECT value, '2026-01-01T00:00:00Z', 'bench', 'station' FROM next;"
}
pg_nextval() { psql_run "$1" "SELECT nextval('numbers')"; }

echo "ledger_bench: macbatch-cli $("$cli" --version | cut -d' ' -f2), $singles single allocations per process"
echo

# One request of 10^6 sequential addresses.
"$cli" ledger init "$work/million.db" --block 02:4D:42:00:00:00/24
start=$(now); "$cli" ledger allocate "$work/million.db" -n 1000000 >/dev/null; end=$(now)
ours_sqlite=$(seconds_of "$start" "$end")
pg_million=$(new_pg million)
"$cli" ledger init "$pg_million" --block 02:4D:42:00:00:00/24
start=$(now); "$cli" ledger allocate "$pg_million" -n 1000000 >/dev/null; end=$(now)
ours_pg=$(seconds_of "$start" "$end")
make_sqlite_floor "$work/commit.db"
start=$(now)
"$cli" -n 1000000 --allow-duplicates --local >/dev/null
sqlite_floor_step "$work/commit.db" >/dev/null
end=$(now)
floor_sqlite=$(seconds_of "$start" "$end")
"$pg_bin/createdb" -h "$pg_host" -U ledger commitfloor
psql_run commitfloor "$floor_schema"
start=$(now)
"$cli" -n 1000000 --allow-duplicates --local >/dev/null
pg_floor_step commitfloor >/dev/null
end=$(now)
floor_pg=$(seconds_of "$start" "$end")

printf '%-44s %12s %12s %8s   %s\n' "10^6 sequential, one request" "ours (s)" "floor (s)" "ratio" "target"
printf '%-44s %12s %12s %8s   %s\n' "  SQLite" "$ours_sqlite" "$floor_sqlite" "$(ratio_of "$ours_sqlite" "$floor_sqlite")" "<= 1.5"
printf '%-44s %12s %12s %8s   %s\n' "  PostgreSQL" "$ours_pg" "$floor_pg" "$(ratio_of "$ours_pg" "$floor_pg")" "<= 1.5"
echo

printf '%-44s %12s %12s %8s   %s\n' "single allocations per second" "ours" "bare loop" "ratio" "target"
for processes in 1 8; do
  "$cli" ledger init "$work/single$processes.db" --block 02:4D:43:00:00:00/24
  make_sqlite_floor "$work/floor$processes.db"
  ours=$(parallel_rate "$processes" "$cli" ledger allocate "$work/single$processes.db")
  floor=$(parallel_rate "$processes" sqlite_floor_step "$work/floor$processes.db")
  printf '%-44s %12s %12s %8s   %s\n' "  SQLite, $processes process(es)" "$ours" "$floor" "$(ratio_of "$ours" "$floor")" ">= 0.7"
  uri=$(new_pg "single$processes")
  "$cli" ledger init "$uri" --block 02:4D:43:00:00:00/24
  "$pg_bin/createdb" -h "$pg_host" -U ledger "floor$processes"
  psql_run "floor$processes" "$floor_schema"
  ours=$(parallel_rate "$processes" "$cli" ledger allocate "$uri")
  floor=$(parallel_rate "$processes" pg_floor_step "floor$processes")
  printf '%-44s %12s %12s %8s   %s\n' "  PostgreSQL, $processes process(es)" "$ours" "$floor" "$(ratio_of "$ours" "$floor")" ">= 0.7"
  "$pg_bin/createdb" -h "$pg_host" -U ledger "sequence$processes"
  psql_run "sequence$processes" "CREATE SEQUENCE numbers"
  nextval=$(parallel_rate "$processes" pg_nextval "sequence$processes")
  printf '%-44s %12s\n' "  PostgreSQL nextval(), $processes process(es)" "$nextval"
done
echo

# Release by address in random order: each address is found by running the
# order backwards, not by walking the positions handed out.
printf '%-44s %12s %12s %8s   %s\n' "release 50 random-order addresses of 2*10^6" "ours (s)" "floor (s)" "ratio" "target"
fifty_rows="BEGIN; $(for i in $(seq 50); do printf 'INSERT INTO allocations VALUES (%d, %s);' "$i" "'2026-01-01T00:00:00Z', 'bench', 'station'"; done) COMMIT;"
"$cli" ledger init "$work/release.db" --block 02:4D:44:00:00:00/24 --order random
"$cli" ledger allocate "$work/release.db" -n 2000000 >"$work/release.txt"
make_sqlite_floor "$work/release-floor.db"
awk 'NR % 40000 == 7' "$work/release.txt" >"$work/release50.txt"
start=$(now); "$cli" ledger release "$work/release.db" $(cat "$work/release50.txt"); end=$(now)
ours=$(seconds_of "$start" "$end")
start=$(now); sqlite3 "$work/release-floor.db" "PRAGMA synchronous = FULL;" "$fifty_rows" >/dev/null; end=$(now)
floor=$(seconds_of "$start" "$end")
printf '%-44s %12s %12s %8s   %s\n' "  SQLite" "$ours" "$floor" "$(ratio_of "$ours" "$floor")" "< 0.1 s"
uri=$(new_pg release)
"$cli" ledger init "$uri" --block 02:4D:44:00:00:00/24 --order random
"$cli" ledger allocate "$uri" -n 2000000 >"$work/release.txt"
"$pg_bin/createdb" -h "$pg_host" -U ledger releasefloor
psql_run releasefloor "$floor_schema"
awk 'NR % 40000 == 7' "$work/release.txt" >"$work/release50.txt"
start=$(now); "$cli" ledger release "$uri" $(cat "$work/release50.txt"); end=$(now)
ours=$(seconds_of "$start" "$end")
start=$(now); psql_run releasefloor "$fifty_rows" >/dev/null; end=$(now)
floor=$(seconds_of "$start" "$end")
# A connection to the server alone costs about as much as the target.
printf '%-44s %12s %12s %8s   %s\n' "  PostgreSQL" "$ours" "$floor" "$(ratio_of "$ours" "$floor")" "<= 1.5"
echo

# After a large import, a request reads only the imports it needs.
# timed RUNS COMMAND...: "seconds peak-KB", the fastest of RUNS runs and the
# largest peak (the first run after an import may still fold its log in).
timed() {
  local runs=$1 best="" peak=0 start end
  shift
  for _ in $(seq "$runs"); do
    start=$(now)
    /usr/bin/time -f '%M' -o "$work/time" "$@" >/dev/null
    end=$(now)
    best=$(awk -v b="$best" -v s="$(seconds_of "$start" "$end")" 'BEGIN { print (b == "" || s < b) ? s : b }')
    peak=$(awk -v p="$peak" -v k="$(cat "$work/time")" 'BEGIN { print (k > p) ? k : p }')
  done
  echo "$best $peak"
}
awk 'BEGIN { for (i = 0; i < 1000000; i++) { a = i * 13; printf "02:4D:45:%02X:%02X:%02X\n", int(a / 65536) % 256, int(a / 256) % 256, a % 256 } }' >"$work/inventory.txt"
printf '%-44s %12s %12s %8s   %s\n' "after importing 10^6 addresses" "ours (s/MB)" "fresh (s/MB)" "ratio" "target"
for store in SQLite PostgreSQL; do
  if [[ $store == SQLite ]]; then
    fresh="$work/fresh.db" imported="$work/imported.db"
  else
    fresh=$(new_pg fresh) imported=$(new_pg imported)
  fi
  "$cli" ledger init "$fresh" --block 02:4D:45:00:00:00/24
  "$cli" ledger init "$imported" --block 02:4D:45:00:00:00/24
  read -r import_s import_kb < <(timed 1 "$cli" ledger import "$imported" "$work/inventory.txt")
  printf '%-44s %12s\n' "  $store: the import itself" "$import_s/$((import_kb / 1024))"
  for action in allocate status; do
    read -r ours_s ours_kb < <(timed 3 "$cli" ledger "$action" "$imported")
    read -r fresh_s fresh_kb < <(timed 3 "$cli" ledger "$action" "$fresh")
    printf '%-44s %12s %12s %8s   %s\n' "  $store: one $action" "$ours_s/$((ours_kb / 1024))" \
      "$fresh_s/$((fresh_kb / 1024))" "$(ratio_of "$ours_s" "$fresh_s")" "<= 2"
  done
done
