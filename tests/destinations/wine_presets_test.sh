#!/usr/bin/env bash
# The Windows build prints each preset's seeded case as the Linux build does,
# with CR LF line ends: the cases and fixtures of tests/cli/presets, whose
# Linux outputs tests/destinations hands to the programs that read them.
#
# Usage: wine_presets_test.sh PATH/TO/macbatch-cli.exe PATH/TO/wine-run.sh
set -uf  # -f: a case's words are never file patterns

cli=${1:?usage: wine_presets_test.sh PATH/TO/macbatch-cli.exe PATH/TO/wine-run.sh}
wine_run=${2:?usage: wine_presets_test.sh PATH/TO/macbatch-cli.exe PATH/TO/wine-run.sh}
presets=$(cd "$(dirname "$0")/../cli/presets" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

while read -r preset arguments; do
  [[ $preset == "#"* || -z $preset ]] && continue
  # shellcheck disable=SC2086  # the case's words, split as tests/cli/template_process_test.sh splits them
  bash "$wine_run" "$cli" --seed 1 -n 3 --preset "$preset" $arguments >"$work/out" 2>"$work/err"
  status=$?
  sed 's/$/\r/' "$presets/$preset.txt" >"$work/expected"
  if [[ $status != 0 ]] || ! cmp -s "$work/expected" "$work/out"; then
    echo "FAIL: --preset $preset under Wine (exit $status): $(head -c 300 "$work/err")" >&2
    diff <(od -c "$work/expected") <(od -c "$work/out") | head -20 >&2
    failures=$((failures + 1))
  fi
done <"$presets/cases.txt"

if ((failures > 0)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "presets under Wine: all as on Linux"
