#!/usr/bin/env bash
# A preset printed by the Windows build under Wine: byte for byte its Linux
# fixture with CR LF line ends; and binary output left as bytes. Compared here rather than by a CTest pattern,
# which would take CR LF and LF alike.
#
# Usage: wine_preset_test.sh PATH/TO/wine-run.sh PATH/TO/macbatch-cli.exe PATH/TO/presets
set -u
run=$1 program=$2 presets=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$run" "$program" --seed 1 -n 3 --preset kea-reservations --set=hostname=lab- >"$work/out" ||
  { echo "FAIL: the Windows build exited with $?" >&2; exit 1; }
sed 's/$/\r/' "$presets/kea-reservations.txt" >"$work/expected"
cmp "$work/expected" "$work/out" || { od -c "$work/out" | head -20 >&2; exit 1; }
# Binary output is never turned into text: its 0A bytes stay single.
"$run" "$program" --seed 1 -n 1 --oui 0A:0A:0A --format binary >"$work/binary"
"$run" "$program" --seed 1 -n 1 --oui 0A:0A:0A --format bare --lower >"$work/text"
[[ $(od -An -v -tx1 "$work/binary" | tr -d ' \n') == "$(tr -d '\r\n' <"$work/text")" ]] ||
  { echo "FAIL: binary $(od -An -tx1 "$work/binary") is not $(cat "$work/text")" >&2; exit 1; }
echo "wine preset test: passed"
