#!/usr/bin/env bash
# Drives macbatch-cli's templates, presets and binary output as a shell user
# would: each preset's seeded output against its fixture in presets/, the
# bytes of --format binary, and its refusal at a terminal.
#
# Usage: template_process_test.sh PATH/TO/macbatch-cli
#        MACBATCH_UPDATE_FIXTURES=1 template_process_test.sh ...   rewrites the fixtures
set -uf  # -f: a case's words are never file patterns

cli=${1:?usage: template_process_test.sh PATH/TO/macbatch-cli}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Every preset of the table has a case, and each prints its fixture.
"$cli" --list-presets | awk '/^[a-z]/ {print $1}' >"$work/listed"
grep -v '^#' "$here/presets/cases.txt" | awk '{print $1}' >"$work/cased"
diff "$work/listed" "$work/cased" >/dev/null || fail "presets without a case: $(diff "$work/listed" "$work/cased")"
while read -r preset arguments; do
  [[ $preset == "#"* || -z $preset ]] && continue
  count=(-n 3)  # unless the case gives its own
  [[ " $arguments " == *" -n "* ]] && count=()
  # shellcheck disable=SC2086  # the case's words, split as documented
  "$cli" --seed 1 "${count[@]}" --preset "$preset" $arguments >"$work/$preset.txt" 2>"$work/err" ||
    fail "--preset $preset: $(cat "$work/err")"
  if [[ ${MACBATCH_UPDATE_FIXTURES:-} == 1 ]]; then
    cp "$work/$preset.txt" "$here/presets/$preset.txt"
  elif ! diff -u "$here/presets/$preset.txt" "$work/$preset.txt" >"$work/diff"; then
    fail "--preset $preset differs from its fixture:"$'\n'"$(cat "$work/diff")"
  fi
done <"$here/presets/cases.txt"

# A template's problem is a usage error before anything is written, -o included.
"$cli" -n 3 --template '{n} {mac:dash}' -o "$work/never.txt" >"$work/out" 2>"$work/err"
[[ $? == 2 && ! -s $work/out && ! -e $work/never.txt ]] || fail "a bad spec was not refused before writing"
grep -q "^macbatch-cli: error: --template: field 'mac' cannot take the spec 'dash'" "$work/err" ||
  fail "bad spec: $(cat "$work/err")"

# A text argument read from a file that never ends is refused, not read into memory for ever.
timeout 60 "$cli" -n 1 --template @/dev/zero >"$work/out" 2>"$work/err"
[[ $? == 1 && ! -s $work/out ]] || fail "--template @/dev/zero was not refused"
grep -q "^macbatch-cli: error: --template: cannot read '/dev/zero': longer than" "$work/err" ||
  fail "@/dev/zero: $(cat "$work/err")"

# Binary: the six bytes of each address, the same addresses as the text.
"$cli" --seed 1 -n 3 --format binary >"$work/binary" || fail "--format binary failed"
"$cli" --seed 1 -n 3 --format bare --lower >"$work/text"
[[ $(od -An -v -tx1 "$work/binary" | tr -d ' \n') == "$(tr -d '\n' <"$work/text")" ]] ||
  fail "binary bytes $(od -An -tx1 "$work/binary") are not $(cat "$work/text")"
[[ $(wc -c <"$work/binary") == 18 ]] || fail "binary wrote $(wc -c <"$work/binary") bytes, not 18"

if command -v script >/dev/null; then
  # script runs the command with the user's shell, which may be /bin/sh: plain words only.
  script -qec "$cli -n 2 --format binary" /dev/null >"$work/terminal" 2>&1
  grep -q "error: --format binary: standard output is a terminal" "$work/terminal" ||
    fail "binary at a terminal: $(od -c "$work/terminal" | head -5)"
  script -qec "$cli -n 2 --format binary; echo status=\$?" /dev/null >"$work/terminal" 2>&1
  grep -q "status=2" "$work/terminal" || fail "binary at a terminal did not exit with 2"
  script -qec "$cli --seed 1 -n 2 --format binary -o $work/to-file.bin" /dev/null >"$work/terminal" 2>&1
  [[ $(wc -c <"$work/to-file.bin") == 12 ]] || fail "binary with -o at a terminal: $(cat "$work/terminal")"
fi

if ((failures > 0)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "template process test: all passed"
