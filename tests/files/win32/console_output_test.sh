#!/usr/bin/env bash
# -o CON under Wine: the console gets the batch even with standard output
# redirected; a program with no console at all says so.
#
# Usage: console_output_test.sh PATH/TO/wine-run.sh PATH/TO/macbatch-cli.exe
set -u

wine_run=${1:?usage: console_output_test.sh WINE-RUN CLI}
cli=${2:?usage: console_output_test.sh WINE-RUN CLI}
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

((failures == 0)) || exit 1
echo "all passed"
