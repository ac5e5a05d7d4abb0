#!/usr/bin/env bash
# Drives `macbatch-cli ledger` as a user at a shell does: outputs that would
# overwrite the ledger, outputs that fail after the commit, hostile tags, and
# the options that must not be ignored. The stores themselves are tested in
# tests/ledger.
#
# Usage: ledger_cli_test.sh PATH/TO/macbatch-cli
set -u

cli=$(realpath "${1:?usage: ledger_cli_test.sh PATH/TO/macbatch-cli}")
work=$(mktemp -d)
mounted=
cleanup() {
  [[ -n $mounted ]] && umount "$mounted"
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 1
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# expect_exit CODE ARGS...: runs the program, keeping its streams in out and err.
expect_exit() {
  local expected=$1
  shift
  "$cli" "$@" >out 2>err
  local actual=$?
  [[ $actual == "$expected" ]] || fail "$* exited with $actual, not $expected: $(head -c 300 err)"
}

allocated_count() {
  "$cli" ledger export "$1" | awk -F, 'NR > 1 && $5 == "allocated"' | wc -l
}

# -o naming the ledger or one of its files, directly or through a link: refused
# before anything is allocated, and the ledger is left whole.
"$cli" ledger init b.db --block 02:5E:12:00:00:00/40 || fail "init b.db"
printf 'SN-1\nSN-2\n' >s.txt
ln -s b.db link-to-ledger
ln -s b.db-wal link-to-wal
mkdir sub
for target in b.db ./b.db sub/../b.db "$work/b.db" link-to-ledger b.db-wal b.db-shm b.db-journal link-to-wal; do
  expect_exit 1 ledger allocate b.db --tags s.txt -o "$target"
  grep -q "nothing was allocated" err || fail "-o $target: $(cat err)"
  [[ $(allocated_count b.db) == 0 ]] || fail "-o $target allocated units"
done
expect_exit 0 ledger status b.db
expect_exit 0 ledger allocate b.db --tags s.txt -o labels.csv
[[ $(cat labels.csv) == $'SN-1,02:5E:12:00:00:00\nSN-2,02:5E:12:00:00:01' ]] || fail "labels.csv: $(cat labels.csv)"

# An output that fails once the batch is committed: exit 3, and the message
# names the batch and the commands that list and release it.
mknod full-device c 1 7 || fail "mknod"
check_recorded() {  # check_recorded WHAT LEDGER BATCH
  grep -q "batch $3 (5 units) was recorded" err || fail "$1: $(cat err)"
  grep -q "macbatch-cli ledger export '$2' --batch $3" err || fail "$1: no command that lists the batch"
  grep -q "macbatch-cli ledger release '$2' --batch $3" err || fail "$1: no command that releases the batch"
  [[ $("$cli" ledger export "$2" --batch "$3" | wc -l) == 6 ]] || fail "$1: export --batch $3 does not list it"
}
"$cli" ledger init o.db --block 02:5E:13:00:00:00/40 || fail "init o.db"
"$cli" ledger allocate o.db -n 5 --tag lost >full-device 2>err
[[ $? == 3 ]] || fail "allocate onto a full device did not exit 3"
check_recorded "a full standard output" o.db 1
if mkdir small && mount -t tmpfs -o size=16k tmpfs small 2>/dev/null; then
  mounted=$work/small
  head -c 16384 /dev/zero >small/filler 2>/dev/null
  expect_exit 3 ledger allocate o.db -n 5 --all -o small/batch.txt
  check_recorded "-o on a full file system" o.db 2
  [[ ! -e small/batch.txt ]] || fail "-o on a full file system left a part of the file"
else
  echo "SKIP: cannot mount a small file system"
fi
expect_exit 0 ledger release o.db --batch 1
expect_exit 2 ledger release o.db --batch 99999999999999999999
expect_exit 2 ledger export o.db --batch 0

echo "ledger_cli_test: $failures failures"
[[ $failures == 0 ]]
