#!/usr/bin/env bash
# macbatch-cli with little memory: running out is exit 1 with a message (never
# an abort), a file of -o is left as it was, and --lookup keeps its memory
# flat over a million bad lines. Needs a build without AddressSanitizer, which
# cannot run under a limit of virtual memory (tools/test.sh passes the
# package's build).
#
# Usage: cli_memory_test.sh PATH/TO/macbatch-cli
set -u

cli=${1:?usage: cli_memory_test.sh PATH/TO/macbatch-cli}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
limit=400000  # KiB of virtual memory

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Runs the program under the limit: limited ARGS... (streams in $work/out and $work/err).
limited() {
  (ulimit -v $limit && exec "$cli" "$@") >"$work/out" 2>"$work/err"
}

# Requests that need more memory than the limit: exit 1, "not enough memory", nothing left behind.
mkdir "$work/files"
echo older >"$work/files/t.txt"
cases=(
  "--local -n 100 --exclude /dev/zero -o $work/files/t.txt"
  "--local -n 100 --exclude /dev/zero"
)
for case in "${cases[@]}"; do
  # shellcheck disable=SC2086 # each case is a list of arguments
  limited $case
  status=$?
  [[ $status == 1 ]] || fail "$case: exit $status: $(head -c 300 "$work/err")"
  [[ $(cat "$work/err") == "macbatch-cli: error: not enough memory" ]] || fail "$case: $(head -c 300 "$work/err")"
  [[ $(cat "$work/files/t.txt") == older && $(ls -A "$work/files") == t.txt ]] ||
    fail "$case: the folder holds $(ls -A "$work/files")"
done

# A text given as @FILE that never ends is refused at its bound, long before the limit.
limited --local -n 100 --prefix @/dev/zero -o "$work/files/t.txt"
status=$?
[[ $status == 1 ]] && grep -q "cannot read '/dev/zero': longer than" "$work/err" ||
  fail "--prefix @/dev/zero: exit $status: $(head -c 300 "$work/err")"
[[ $(cat "$work/files/t.txt") == older && $(ls -A "$work/files") == t.txt ]] ||
  fail "--prefix @/dev/zero: the folder holds $(ls -A "$work/files")"

# A batch far larger than the limit: distinct draws hold only their key, so it runs to its end.
(ulimit -v $limit && exec "$cli" --local -n 30000000) >/dev/null 2>"$work/err"
status=$?
[[ $status == 0 ]] || fail "thirty million distinct addresses: exit $status: $(head -c 300 "$work/err")"

# A million lines that are not addresses: each named as it is read, in memory that does not grow.
yes 'not an address' | head -n 1000000 >"$work/bad.txt"
(ulimit -v 100000 && exec "$cli" --lookup) <"$work/bad.txt" >"$work/out" 2>"$work/err"
status=$?
[[ $status == 1 ]] || fail "a million bad lines: exit $status: $(tail -c 300 "$work/err")"
[[ $(wc -l <"$work/err") == 1000000 ]] || fail "a million bad lines gave $(wc -l <"$work/err") messages"
[[ $(tail -n 1 "$work/err") == "macbatch-cli: error: standard input, line 1000000: 'not an address' is not an address" ]] ||
  fail "the last message: $(tail -n 1 "$work/err")"

if ((failures > 0)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "all memory checks passed"
