#!/usr/bin/env bash
# The Windows macbatch-cli.exe keeps a ledger in SQLite (compiled in) under
# Wine: made, allocated from by separate runs, tagged, looked up and counted;
# a server URI is refused with a word on why.
#
# Usage: wine_ledger_test.sh PATH/TO/macbatch-cli.exe PATH/TO/wine-run.sh
set -u

cli=${1:?usage: wine_ledger_test.sh CLI.exe wine-run.sh}
wine_run=${2:?usage: wine_ledger_test.sh CLI.exe wine-run.sh}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# The ledger's name as the program sees it: a path on Wine's drive Z.
ledger="Z:${work//\//\\}\\boards.db"
tags="Z:${work//\//\\}\\serials.txt"
printf 'SN-1\r\nSN-2\r\n' >"$work/serials.txt"

run() { "$wine_run" "$cli" "$@" 2>"$work/err" | tr -d '\r'; }

run ledger init "$ledger" --block 70:B3:D5:12:30:00/44 --step 4 >/dev/null
[[ -f $work/boards.db ]] || fail "init made no file: $(cat "$work/err")"
[[ $(run ledger allocate "$ledger" -n 2 | tr '\n' ' ') == "70:B3:D5:12:30:00 70:B3:D5:12:30:04 " ]] ||
  fail "the first allocation: $(cat "$work/err")"
[[ $(run ledger allocate "$ledger" --tags "$tags" | tr '\n' ' ') == "SN-1,70:B3:D5:12:30:08 SN-2,70:B3:D5:12:30:0C " ]] ||
  fail "the tagged allocation: $(cat "$work/err")"
run ledger allocate "$ledger" -n 1 >"$work/out"
[[ ! -s $work/out ]] && grep -q "0 free units" "$work/err" || fail "an exhausted block: $(cat "$work/out" "$work/err")"
run ledger find "$ledger" SN-2 | grep -q "^70:B3:D5:12:30:0C,4,SN-2,2,allocated," || fail "find: $(cat "$work/err")"
run ledger status "$ledger" | grep -q "^70:B3:D5:12:30:00/44	16	16	0	0	0	100.0%" || fail "status: $(cat "$work/err")"
# -o naming the ledger or its journal in other letters or with other slashes: refused, nothing taken.
for target in "${ledger^^}" "${ledger//\\//}" "${ledger^^}-WAL" "${ledger}-journal"; do
  run ledger allocate "$ledger" --tags "$tags" --again -o "$target" >/dev/null
  grep -q "is the ledger\\|is a file of the ledger" "$work/err" || fail "-o $target: $(cat "$work/err")"
done
[[ -z $(ls "$work" | grep -v '^boards.db$\|^serials.txt$\|^err$\|^out$') ]] || fail "-o over the ledger left $(ls "$work")"
run ledger status "postgresql://station/ledger" >/dev/null
grep -q "SQLite files only" "$work/err" || fail "a server URI: $(cat "$work/err")"
run ledger --help | grep -q "this build has no PostgreSQL" || fail "--help does not say the build has SQLite only"

if ((failures > 0)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "all Windows ledger checks passed"
