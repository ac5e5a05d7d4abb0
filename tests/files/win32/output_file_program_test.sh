#!/usr/bin/env bash
# The program's -o under Wine: CON is the console even with standard output
# redirected (a program with no console at all says so); names longer than
# MAX_PATH are written and replaced.
#
# Usage: output_file_program_test.sh PATH/TO/wine-run.sh PATH/TO/macbatch-cli.exe
set -u

wine_run=${1:?usage: output_file_program_test.sh WINE-RUN CLI}
cli=${2:?usage: output_file_program_test.sh WINE-RUN CLI}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A pseudo-terminal gives the program a console, as a user's window would.
script -qec "'$wine_run' '$cli' -n 3 -o CON >'$work/redirected.txt'" "$work/console" >/dev/null 2>&1
status=$?
[[ $status == 0 ]] || fail "-o CON with a console: exit $status: $(tail -c 300 "$work/console")"
[[ $(grep -cE '([0-9A-F]{2}:){5}[0-9A-F]{2}' "$work/console") == 3 ]] || fail "the console got: $(cat -A "$work/console")"
[[ ! -s $work/redirected.txt ]] || fail "-o CON wrote to standard output: $(cat "$work/redirected.txt")"

"$wine_run" "$cli" -n 3 -o con </dev/null >"$work/redirected.txt" 2>"$work/err"
status=$?
[[ $status == 1 ]] && grep -q "^macbatch-cli: error: cannot write 'con': the program has no console" "$work/err" ||
  fail "-o con with no console: exit $status: $(cat "$work/err")"

# A folder whose name alone is past MAX_PATH (260), named with backslashes and with slashes.
long=$work/$(printf 'a%.0s' {1..120})/$(printf 'b%.0s' {1..120})/$(printf 'c%.0s' {1..60})
mkdir -p "$long"
windows_long="Z:${long//\//\\}"
for name in "$windows_long\\batch.txt" "$windows_long\\batch.txt" "$long/slashed.txt"; do
  "$wine_run" "$cli" -n 3 -o "$name" </dev/null 2>"$work/err" || fail "-o a ${#name}-character name: $(cat "$work/err")"
done
[[ $(ls "$long" | tr '\n' ' ') == "batch.txt slashed.txt " && $(wc -l <"$long/batch.txt") == 3 ]] ||
  fail "long names left $(ls "$long")"

((failures == 0)) || exit 1
echo "all passed"
