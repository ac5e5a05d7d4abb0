#!/usr/bin/env bash
# What the ledger's stores promise, seen through `macbatch-cli ledger`: no
# password printed or logged, a ledger made whole or not at all, names that keep
# no ledger refused, a read-only ledger read without harm to later writers, and
# times that never run backwards.
#
# Usage: ledger_store_cli_test.sh PATH/TO/macbatch-cli
set -u

cli=$(realpath "${1:?usage: ledger_store_cli_test.sh PATH/TO/macbatch-cli}")
work=$(mktemp -d)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
server=${MACBATCH_TEST_POSTGRES_HOST:-}
# libfaketime comes before the sanitizer's runtime in a sanitised build.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# --- Passwords: every form libpq may quote back, in errors and the audit log.
"$cli" ledger init audit.db --block 02:5E:12:00:00:00/40 || fail "init audit.db"
while IFS=' ' read -r secret uri; do
  "$cli" ledger status "$uri" >/dev/null 2>status.err
  grep -qF -- "$secret" status.err && fail "status $uri shows $secret: $(cat status.err)"
  [[ -s status.err ]] || fail "status $uri: no error"
  "$cli" ledger allocate audit.db -n 1 --again --tag "$uri" >/dev/null || fail "allocate --tag $uri"
  "$cli" ledger log audit.db | tail -n 1 | grep -qF -- "$secret" && fail "the audit log shows $secret"
done <<'CASES'
zzcret postgresql://ledger:se%zzcret@localhost/db
s3cret postgresql://ledger:s3cret@[::1/db
s3cret postgresql://ledger:s3cret@[::1]x/db
s3cret postgresql://ledger:s3cret@[]/db
pw% postgresql:///db?host=/run/postgresql&password=pw%
se?cret postgresql://u:se?cret@127.0.0.1:1/db
pa/ss postgresql://ledger:pa/ss@localhost/db
"pa" postgresql://ledger:pa/ss@localhost/db
CASES

# --- A ledger is made whole or not at all, so a refused or killed init never
# blocks the next one; names that keep no ledger on disk are refused.
"$cli" ledger init o1.db --block 02:00:00:00:00:00/40 --block 02:00:00:00:00:80/41 2>/dev/null &&
  fail "overlapping blocks accepted"
[[ -e o1.db ]] && fail "a refused init left o1.db"
"$cli" ledger init o1.db --block 02:00:00:00:00:00/40 || fail "init after a refused init"
for name in "" ":memory:" "file:u.db?mode=memory" "file:u.db"; do
  "$cli" ledger init "$name" --block 02:00:00:00:00:00/40 2>/dev/null && fail "init '$name' accepted"
done
[[ -e u.db ]] && fail "init file:u.db made u.db"
for i in 1 2 3 4 5 6; do
  "$cli" ledger init race.db --block 02:00:00:00:00:00/40 2>"race-$i.err" &
done
wait
[[ $(cat race-*.err | grep -c 'race.db already exists') == 5 ]] || fail "racing inits: $(cat race-*.err)"
[[ $(echo race.db*) == race.db ]] || fail "racing inits left $(echo race.db*)"
long=$(printf 'n%.0s' $(seq 240)).db  # the file in the making must fit the same limit
"$cli" ledger init "$long" --block 02:00:00:00:00:00/40 && "$cli" ledger allocate "$long" >/dev/null ||
  fail "a ledger named with 243 bytes"
for round in 1 2 3 4 5 6 7 8; do
  rm -f killed.db
  "$cli" ledger init killed.db --block 02:00:00:00:00:00/40 --block 02:00:00:01:00:00/40 &
  sleep "0.$(printf %03d $((RANDOM % 300)))"
  kill -KILL $! 2>/dev/null
  wait $! 2>/dev/null
  if [[ -e killed.db ]]; then
    "$cli" ledger status killed.db >/dev/null || fail "round $round: a killed init left a ledger that is not whole"
  else
    "$cli" ledger init killed.db --block 02:00:00:00:00:00/40 || fail "round $round: init after a killed init"
  fi
done

# --- A ledger its user may only read (the file, then the folder): reading
# works and leaves nothing that a later writer cannot use. As an ordinary user:
# root may write whatever the modes say.
as_user=()
if [[ $(id -u) == 0 ]]; then
  as_user=(runuser -u nobody --)
  mkdir readonly && chown nobody readonly
else
  mkdir readonly
fi
"${as_user[@]}" bash -s "$cli" <<'READER' || fail "a read-only ledger: see above"
set -u
cli=$1
cd readonly || exit 1
bad=0
"$cli" ledger init l.db --block 02:5E:12:00:00:00/40 && "$cli" ledger allocate l.db -n 2 >/dev/null || bad=1
chmod 444 l.db
"$cli" ledger status l.db >/dev/null || { echo "status of a 444 ledger failed" >&2; bad=1; }
"$cli" ledger allocate l.db -n 1 2>/dev/null && { echo "allocate from a 444 ledger" >&2; bad=1; }
chmod 644 l.db
"$cli" ledger allocate l.db -n 1 >/dev/null || { echo "allocate after chmod 644 failed" >&2; bad=1; }
chmod 555 .
for command in status export log; do
  "$cli" ledger "$command" l.db >/dev/null || { echo "$command in a read-only folder failed" >&2; bad=1; }
done
[[ $("$cli" ledger export l.db | grep -c ',allocated,') == 3 ]] || { echo "export in a read-only folder" >&2; bad=1; }
"$cli" ledger allocate l.db -n 1 2>/dev/null && { echo "allocate in a read-only folder" >&2; bad=1; }
chmod 755 .
[[ $(ls -A) == l.db ]] || { echo "left beside the ledger: $(ls -A)" >&2; bad=1; }
exit $bad
READER

# A reader who may not write, beside a station that writes: it reads, or says
# that the ledger changed under it, never that it could not write.
if [[ $(id -u) == 0 ]]; then
  mkdir shared && chmod 755 shared
  "$cli" ledger init shared/s.db --block 02:5E:13:00:00:00/32 || fail "init shared/s.db"
  for i in $(seq 40); do "$cli" ledger allocate shared/s.db -n 50 >/dev/null; done &
  for i in $(seq 40); do
    runuser -u nobody -- "$cli" ledger status "$work/shared/s.db" >/dev/null 2>>reader.err
  done
  wait
  grep -v 'changed while it was read' reader.err && fail "a reader beside a writer"
fi

# --- A station whose clock is behind cannot let a released unit out of its
# quarantine: the ledger records no time earlier than the latest it holds.
clock_ledgers=(clock.db)
if [[ -n $server ]]; then
  "$MACBATCH_TEST_POSTGRES_BIN/createdb" -h "$server" -U ledger clock || fail "createdb clock"
  clock_ledgers+=("postgresql:///clock?host=$server&user=ledger")
fi
for ledger in "${clock_ledgers[@]}"; do
  "$cli" ledger init "$ledger" --block 02:5E:1B:00:00:00/46 --reuse-after 7 || fail "init $ledger"
  "$cli" ledger allocate "$ledger" -n 4 >/dev/null || fail "allocate from $ledger"
  faketime -f -10d "$cli" ledger release "$ledger" 02:5E:1B:00:00:02 || fail "release in $ledger"
  "$cli" ledger allocate "$ledger" 2>/dev/null | grep -q . && fail "$ledger: a unit out of quarantine at once"
  "$cli" ledger log "$ledger" | awk -v now="$(date -u -d '-1 day' +%F)" '$1 < now' | grep -q . &&
    fail "$ledger: a time earlier than the latest recorded: $("$cli" ledger log "$ledger")"
done

# --- A station killed once its request is committed, while it prints (its
# output a pipe nobody reads), asks again with --once: it is given the same
# lines, as the part it printed shows, and nothing is allocated twice. Each
# case: a name, the lines of the answer, the request's options.
seq -f "board-%05g" 4000 >boards.txt
once_ledgers=(once.db)
if [[ -n $server ]]; then
  "$MACBATCH_TEST_POSTGRES_BIN/createdb" -h "$server" -U ledger once || fail "createdb once"
  once_ledgers+=("postgresql:///once?host=$server&user=ledger")
fi
once_cases=(
  "tags|4000|--tags boards.txt --once"
  "batch tag|8000|--tag lot-1 -n 4000 --all --once"
)
for ledger in "${once_ledgers[@]}"; do
  "$cli" ledger init "$ledger" --block 02:5E:1E:00:00:00/24 --step 2 --order random || fail "init $ledger"
  for case in "${once_cases[@]}"; do
    IFS='|' read -r name lines options <<<"$case"
    units_before=$("$cli" ledger export "$ledger" | wc -l)
    rm -f station.fifo && mkfifo station.fifo
    exec 3<>station.fifo  # a reader that never reads: the station blocks once the pipe is full
    # shellcheck disable=SC2086
    "$cli" ledger allocate "$ledger" $options >station.fifo 2>/dev/null &
    station=$!
    for _ in $(seq 600); do
      [[ $("$cli" ledger export "$ledger" | wc -l) -gt $units_before ]] && break
      sleep 0.1
    done
    sleep 0.5
    kill -KILL "$station"
    wait "$station" 2>/dev/null
    timeout 2 cat <&3 >printed.part
    exec 3<&-
    before=$("$cli" ledger export "$ledger" | wc -l)
    # shellcheck disable=SC2086
    "$cli" ledger allocate "$ledger" $options >again.1 || fail "$name, $ledger: asked again"
    # shellcheck disable=SC2086
    "$cli" ledger allocate "$ledger" $options >again.2 || fail "$name, $ledger: asked a third time"
    (($(stat -c %s printed.part) > 0 && $(stat -c %s printed.part) < $(stat -c %s again.1))) ||
      fail "$name, $ledger: the station was not stopped while printing"
    cmp -s printed.part <(head -c "$(stat -c %s printed.part)" again.1) ||
      fail "$name, $ledger: asked again, other lines than first printed"
    cmp -s again.1 again.2 || fail "$name, $ledger: the third answer differs"
    [[ $(wc -l <again.1) == "$lines" ]] || fail "$name, $ledger: $(wc -l <again.1) lines"
    [[ $("$cli" ledger export "$ledger" | wc -l) == "$before" ]] || fail "$name, $ledger: asking again allocated"
  done
  # Stations asking for one tag at once: one takes the units, every one prints them.
  for i in 1 2 3 4 5 6; do
    "$cli" ledger allocate "$ledger" --tag racing --once -n 3 >"racing.$i" 2>&1 &
  done
  wait
  [[ $(cat racing.* | sort | uniq -c | awk '{ print $1 }' | sort -u) == 6 && $(cat racing.1 | wc -l) == 3 ]] ||
    fail "$ledger: stations racing for one tag: $(cat racing.*)"
  [[ $("$cli" ledger find "$ledger" racing | wc -l) == 4 ]] || fail "$ledger: racing stations took more than 3 units"
  [[ $("$cli" ledger export "$ledger" | awk -F, 'NR > 1' | cut -d, -f1 | sort | uniq -d | wc -l) == 0 ]] ||
    fail "$ledger: a unit allocated twice"
done

# --- On a server: inits racing for one database leave one ledger and say so
# to the others in words; the server's own warnings come out as the program's.
if [[ -n $server ]]; then
  "$MACBATCH_TEST_POSTGRES_BIN/createdb" -h "$server" -U ledger racing || fail "createdb racing"
  racing="postgresql:///racing?host=$server&user=ledger"
  for i in 1 2 3 4 5 6; do
    "$cli" ledger init "$racing" --block 02:5E:1C:00:00:00/40 2>"init-$i.err" &
  done
  wait
  [[ $(cat init-*.err | wc -l) == 5 ]] || fail "racing inits: $(cat init-*.err)"
  grep -v 'already something in' init-*.err && fail "racing inits: a raw error"
  "$MACBATCH_TEST_POSTGRES_BIN/psql" -q -h "$server" -U ledger -d racing -c "
    CREATE FUNCTION warn() RETURNS trigger LANGUAGE plpgsql AS \$\$
      BEGIN RAISE WARNING 'terminating connection because of a test'; RETURN NEW; END \$\$;
    CREATE TRIGGER warn AFTER INSERT ON ledger_log FOR EACH ROW EXECUTE FUNCTION warn();" ||
    fail "psql: the warning trigger"
  "$cli" ledger allocate "$racing" >/dev/null 2>notice.err || fail "allocate with a warning: $(cat notice.err)"
  grep -qx "$(basename "$cli"): WARNING:  terminating connection because of a test" notice.err ||
    fail "the server's warning: $(cat notice.err)"
fi

# --- A wait for another station's lock is said once on a terminal, and never
# into a file or a pipe.
"$cli" ledger init locked.db --block 02:5E:1D:00:00:00/40 || fail "init locked.db"
for watched in yes no; do
  (echo "BEGIN IMMEDIATE;"; sleep 3; echo "COMMIT;") | sqlite3 locked.db &
  sleep 0.5
  if [[ $watched == yes ]]; then
    script -qec "$(printf '%q ' "$cli" ledger allocate locked.db)" /dev/null >wait.out
  else
    "$cli" ledger allocate locked.db >wait.out 2>&1
  fi
  wait
  said=$(grep -c "waiting for another station's change to 'locked.db'" wait.out)
  [[ $watched == yes && $said != 1 || $watched == no && $said != 0 ]] &&
    fail "a wait watched=$watched said $said times: $(cat wait.out)"
  grep -q '02:5E:1D' wait.out || fail "allocate after the wait: $(cat wait.out)"
done

echo "$failures failures"
[[ $failures == 0 ]]
