#!/usr/bin/env bash
# Drives `macbatch-cli ledger` as stations do: many processes at once, processes
# killed at random moments, a full disk, and files that are not a usable ledger.
# With MACBATCH_TEST_POSTGRES set (see with_postgres.sh) the ledgers live on
# that server; otherwise in SQLite files.
#
# Usage: ledger_process_test.sh PATH/TO/macbatch-cli
set -u

cli=${1:?usage: ledger_process_test.sh PATH/TO/macbatch-cli}
work=$(mktemp -d)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
failures=0
server=${MACBATCH_TEST_POSTGRES_HOST:-}

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# new_ledger NAME: a location where no ledger is yet.
new_ledger() {
  if [[ -n $server ]]; then
    "$MACBATCH_TEST_POSTGRES_BIN/createdb" -h "$server" -U ledger "$1" || fail "createdb $1"
    echo "postgresql:///$1?host=$server&user=ledger"
  else
    echo "$work/$1.db"
  fi
}

# The addresses a ledger holds as allocated, one a line, sorted.
allocated_in() {
  "$cli" ledger export "$1" | awk -F, 'NR > 1 && $5 == "allocated" { print $1 }' | sort
}

# Whole printed lines only: a process killed while printing leaves a part of one.
whole_addresses() {
  grep -Eh '^([0-9A-F]{2}:){5}[0-9A-F]{2}$' "$@" | sort
}

integrity_ok() {
  [[ -n $server ]] && return 0
  [[ $(python3 -c 'import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute("PRAGMA integrity_check").fetchone()[0])' "$1") == ok ]]
}

# Many processes at once: 8 stations taking one address 200 times, and 4 taking
# 50 batches of 100, all interleaved. Every address distinct, every one recorded.
many=$(new_ledger many)
"$cli" ledger init "$many" --block 02:5E:10:00:00:00/32 || fail "init $many"
pids=()
for station in 1 2 3 4 5 6 7 8; do
  (for _ in $(seq 200); do "$cli" ledger allocate "$many" || echo "FAILED"; done >"$work/single.$station" 2>&1) &
  pids+=($!)
done
for station in 1 2 3 4; do
  (for round in $(seq 50); do "$cli" ledger allocate "$many" -n 100 --tag "station-$station-$round" || echo "FAILED"; done \
    >"$work/batch.$station" 2>&1) &
  pids+=($!)
done
wait "${pids[@]}"
grep -h -v -E '^([0-9A-F]{2}:){5}[0-9A-F]{2}$' "$work"/single.* "$work"/batch.* | head -n 5 >"$work/odd"
[[ ! -s $work/odd ]] || fail "concurrent allocations failed: $(cat "$work/odd")"
cat "$work"/single.* "$work"/batch.* | sort >"$work/printed"
[[ $(wc -l <"$work/printed") == 21600 ]] || fail "concurrent allocations printed $(wc -l <"$work/printed") lines"
[[ $(uniq -d "$work/printed" | wc -l) == 0 ]] || fail "an address was allocated twice: $(uniq -d "$work/printed" | head -n 3)"
allocated_in "$many" >"$work/recorded"
cmp -s "$work/printed" "$work/recorded" || fail "the ledger does not hold exactly the printed addresses"
integrity_ok "$many" || fail "the ledger fails its integrity check after concurrent use"

# A process killed at random moments: every printed address is recorded, the
# ledger stays sound, and nothing is handed out twice afterwards.
killed=$(new_ledger killed)
"$cli" ledger init "$killed" --block 02:5E:20:00:00:00/36 --order random || fail "init $killed"
for round in $(seq 40); do
  "$cli" ledger allocate "$killed" -n 25 >"$work/killed.$round" 2>/dev/null &
  pid=$!
  sleep "0.0$((RANDOM % 10))$((RANDOM % 10))"
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
done
whole_addresses "$work"/killed.* >"$work/printed"
integrity_ok "$killed" || fail "the ledger fails its integrity check after SIGKILL"
allocated_in "$killed" >"$work/recorded"
missing=$(comm -23 "$work/printed" "$work/recorded" | head -n 3)
[[ -z $missing ]] || fail "printed but not recorded after SIGKILL: $missing"
"$cli" ledger allocate "$killed" -n 200 | sort >"$work/after" || fail "allocating after SIGKILL"
[[ -z $(comm -12 "$work/after" "$work/recorded" | head -n 1) ]] || fail "an address was reissued after SIGKILL"
[[ $(allocated_in "$killed" | uniq -d | wc -l) == 0 ]] || fail "the ledger holds a unit twice after SIGKILL"

# A password in a URI is neither printed nor kept in the log.
if [[ -n $server ]]; then
  "$MACBATCH_TEST_POSTGRES_BIN/createdb" -h "$server" -U ledger secret
  uri="postgresql://ledger:pa55word@/secret?host=$server"
  "$cli" ledger init "$uri" --block 02:5E:30:00:00:00/40 >"$work/out" 2>&1 || fail "init with a password"
  "$cli" ledger allocate "$uri" -n 0 >>"$work/out" 2>&1
  "$cli" ledger log "$uri" >>"$work/out" 2>&1
  ! grep -q pa55word "$work/out" || fail "the password was shown: $(grep pa55word "$work/out")"
  grep -q "postgresql://ledger:\*\*\*@" "$work/out" || fail "the log does not show the masked URI"
fi

if [[ -z $server ]]; then
  # A full disk (here a file size limit): the request fails and records nothing;
  # the ledger stays as it was and serves the next request.
  full=$work/full.db
  "$cli" ledger init "$full" --block 02:5E:40:00:00:00/32 || fail "init $full"
  "$cli" ledger allocate "$full" -n 3 >/dev/null || fail "allocate before the disk fills"
  seq -f "device-%06g" 20000 >"$work/tags"
  (trap '' XFSZ; ulimit -f 200; "$cli" ledger allocate "$full" --tags "$work/tags" >"$work/out" 2>"$work/err")
  status=$?
  [[ $status == 1 && ! -s $work/out ]] || fail "a full disk: exit $status, $(wc -l <"$work/out") lines printed"
  grep -q "^macbatch-cli: error: .*$full" "$work/err" || fail "a full disk: $(cat "$work/err")"
  integrity_ok "$full" || fail "the ledger fails its integrity check after a full disk"
  [[ $(allocated_in "$full" | wc -l) == 3 ]] || fail "a failed request left units recorded"
  [[ $("$cli" ledger allocate "$full") == 02:5E:40:00:00:03 ]] || fail "no allocation after a full disk"

  # Files that are not a ledger this program can use: named, and left as they were.
  printf 'serial,address\n' >"$work/text.db"
  python3 -c 'import sqlite3, sys; sqlite3.connect(sys.argv[1]).execute("CREATE TABLE stock (serial TEXT)")' \
    "$work/other.db"
  "$cli" ledger init "$work/newer.db" --block 02:5E:50:00:00:00/40
  python3 -c 'import sqlite3, sys; c = sqlite3.connect(sys.argv[1]); c.execute("PRAGMA user_version = 9"); c.commit()' \
    "$work/newer.db"
  "$cli" ledger init "$work/damaged.db" --block 02:5E:60:00:00:00/40
  "$cli" ledger allocate "$work/damaged.db" -n 10 --tag "$(printf '%04000d' 0)" >/dev/null
  python3 -c 'import sqlite3, sys; sqlite3.connect(sys.argv[1]).execute("PRAGMA wal_checkpoint(TRUNCATE)")' \
    "$work/damaged.db"
  printf '%3000s' "" | dd of="$work/damaged.db" bs=1 seek=100 conv=notrunc status=none
  "$cli" ledger init "$work/readonly.db" --block 02:5E:70:00:00:00/40
  chmod 444 "$work/readonly.db"
  for case in "text:not a database" "other:is not a ledger" "newer:newer" "damaged:malformed" "readonly:read"; do
    name=${case%%:*}
    reason=${case#*:}
    file=$work/$name.db
    before=$(sha256sum <"$file")
    # The owner of a file may write it whatever its mode says when it is root.
    as_reader=()
    [[ $name == readonly && $(id -u) == 0 ]] && as_reader=(runuser -u nobody --)
    for action in "allocate" "status" "import $work/tags"; do
      # shellcheck disable=SC2086
      "${as_reader[@]}" "$cli" ledger $action "$file" >"$work/out" 2>"$work/err"
      status=$?
      if [[ $name == readonly && $action == status ]]; then  # reading needs no writing
        [[ $status == 0 && -s $work/out ]] || fail "readonly, status: exit $status: $(cat "$work/err")"
        continue
      fi
      [[ $status == 1 && ! -s $work/out ]] || fail "$name, $action: exit $status"
      grep -q "^macbatch-cli: error: .*$file.*$reason" "$work/err" ||
        grep -q "^macbatch-cli: error: .*$reason.*$file" "$work/err" ||
        [[ $action != allocate ]] || fail "$name, $action: $(cat "$work/err")"
      grep -q "$file" "$work/err" || [[ $action == "import $work/tags" ]] || fail "$name, $action does not name the file: $(cat "$work/err")"
    done
    [[ $(sha256sum <"$file") == "$before" ]] || fail "$name was changed"
  done
  "$cli" ledger init "$work/text.db" --block 02:5E:80:00:00:00/40 2>"$work/err"
  [[ $? == 1 ]] && grep -q "already exists" "$work/err" || fail "init over a file: $(cat "$work/err")"

  # A quarantine from the command line: a released unit stays out until its release
  # is old enough (moved back here in the file, as the days would).
  "$cli" ledger init "$work/zero.db" --block 02:5E:90:00:00:00/46 --reuse-after 0 2>/dev/null
  [[ $? == 2 && ! -e $work/zero.db ]] || fail "--reuse-after 0 was taken"
  reuse=$work/reuse.db
  "$cli" ledger init "$reuse" --block 02:5E:90:00:00:00/46 --reuse-after 7 || fail "init --reuse-after"
  "$cli" ledger allocate "$reuse" -n 4 >/dev/null && "$cli" ledger release "$reuse" 02:5E:90:00:00:02 ||
    fail "allocate and release in $reuse"
  "$cli" ledger allocate "$reuse" >"$work/out" 2>/dev/null
  [[ $? == 1 && ! -s $work/out ]] || fail "a unit came back inside its quarantine"
  python3 -c 'import sqlite3, sys; c = sqlite3.connect(sys.argv[1]); c.execute("UPDATE ledger_batches SET time = \x272000-01-01T00:00:00Z\x27 WHERE kind = \x27release\x27"); c.commit()' \
    "$reuse"
  [[ $("$cli" ledger allocate "$reuse") == 02:5E:90:00:00:02 ]] || fail "no unit came back after its quarantine"
fi

if ((failures > 0)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "all ledger process checks passed"
