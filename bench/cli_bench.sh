#!/usr/bin/env bash
# Times macbatch-cli's distinct batches against two floors, side by side:
# the same batch with --allow-duplicates (drawing and formatting, with no
# order to keep) and `head -c` of as many bytes from /dev/zero (writing
# alone). Also each run's peak memory, which must not grow with the count.
#
# Usage: cli_bench.sh PATH/TO/macbatch-cli   (a Release build: cmake --preset bench)
set -euo pipefail

cli=${1:?usage: cli_bench.sh PATH/TO/macbatch-cli}
runs=3
line_bytes=18  # XX:XX:XX:XX:XX:XX and a line feed

# Processor time (user and system) and peak memory of one run: processor time,
# since the build machine is shared and the clock on the wall counts the others.
measure() {
  /usr/bin/time -f '%U %S %M' "$@" 2>&1 >/dev/null | awk '{ printf "%.2f %.1f\n", $1 + $2, $3 / 1024 }'
}

# The least time of several runs, the least disturbed by whatever else the
# machine does, and the most memory.
best_of() {
  local best= peak=0 time memory
  for _ in $(seq "$runs"); do
    read -r time memory < <(measure "$@")
    if [[ -z $best ]] || awk -v t="$time" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$time; fi
    if awk -v m="$memory" -v p="$peak" 'BEGIN { exit !(m > p) }'; then peak=$memory; fi
  done
  echo "$best $peak"
}

# Processor times below the clock's 10 ms count as 10 ms.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b < 0.01) b = 0.01; printf "%.2f", a / b }'; }

printf '%-24s %9s %9s %9s %10s %10s %8s %8s\n' "processor s, best of $runs" distinct dups "head -c" \
  distinct/dups dups/head "MB dist" "MB dups"
bench_case() {
  local label=$1 count=$2
  shift 2
  local distinct dups floor distinct_mb dups_mb
  read -r distinct distinct_mb < <(best_of "$cli" -n "$count" "$@")
  read -r dups dups_mb < <(best_of "$cli" -n "$count" --allow-duplicates "$@")
  read -r floor _ < <(best_of head -c $((count * line_bytes)) /dev/zero)
  printf '%-24s %9s %9s %9s %10s %10s %8s %8s\n' "$label" "$distinct" "$dups" "$floor" \
    "$(ratio "$distinct" "$dups")" "$(ratio "$dups" "$floor")" "$distinct_mb" "$dups_mb"
}

bench_case "window's table, 10^6" 1000000
bench_case "window's table, 10^7" 10000000
bench_case "--oui, all 2^24" 16777216 --oui 00:11:22

# The start of a run with a user's registry copy against the start without one: a run that needs no
# registry must not read the copy, and one that looks an address up reads it within twice the time
# of the built-in copy. The copy is Debian's ieee-data, the size of the IEEE's files.
# Twenty starts in a row, as one start is below the clock's resolution.
twenty_runs() { for _ in $(seq 20); do "$@" > /dev/null; done; }
export -f twenty_runs
start_case() {
  local label=$1 with without
  shift
  read -r with _ < <(XDG_DATA_HOME=$copy_home best_of bash -c 'twenty_runs "$@"' _ "$cli" "$@")
  read -r without _ < <(XDG_DATA_HOME=$empty_home best_of bash -c 'twenty_runs "$@"' _ "$cli" "$@")
  printf '%-34s %9s %9s %8s\n' "$label" "$with" "$without" "$(ratio "$with" "$without")"
}

if [[ -r /usr/share/ieee-data/oui.csv ]]; then
  copy_home=$(mktemp -d)
  empty_home=$(mktemp -d)
  trap 'rm -rf "$copy_home" "$empty_home"' EXIT
  mkdir "$copy_home/source"
  cp /usr/share/ieee-data/{oui,mam,iab}.csv "$copy_home/source/"
  # ieee-data has no MA-S file: one of the IEEE's size (about 6,000 rows).
  {
    echo 'Registry,Assignment,Organization Name,Organization Address'
    for row in $(seq 0 5999); do printf 'MA-S,70B3D%04X,Maker %d,Street\n' "$row" "$row"; done
  } > "$copy_home/source/oui36.csv"
  XDG_DATA_HOME=$copy_home "$cli" registry update --force --from "$copy_home/source" > /dev/null
  echo
  printf '%-34s %9s %9s %8s\n' "20 run starts, processor s" "copy" "built-in" ratio
  runs=5
  start_case "--local -n 1 (needs no registry)" --local -n 1
  start_case "--lookup (reads the copy)" --lookup 00:00:0C:00:00:00
fi

# A template against the plain list of the same addresses, in one run: the template costs at
# most 1.5 times the list. A preset with {vendor} against --show-vendor, which looks the same
# addresses up. At 10^6 a run is a few of the clock's 10 ms steps; 10^7 tells the ratio better.
template_table() {
  local count=$1 plain shown
  echo
  printf '%-34s %9s %9s\n' "$count addresses, processor s" "best" "ratio"
  read -r plain _ < <(best_of "$cli" -n "$count" --seed 1)
  read -r shown _ < <(best_of "$cli" -n "$count" --seed 1 --show-vendor)
  printf '%-34s %9s %9s\n' "plain list" "$plain" "1.00" "--show-vendor" "$shown" "$(ratio "$shown" "$plain")"
  template_case() {
    local label=$1 base=$2 time
    shift 2
    read -r time _ < <(best_of "$cli" -n "$count" --seed 1 "$@")
    printf '%-34s %9s %9s\n' "$label" "$time" "$(ratio "$time" "$base")"
  }
  template_case "--template '{mac}'" "$plain" --template '{mac}'
  template_case "--template '{n:05} {mac}'" "$plain" --template '{n:05} {mac}'
  template_case "--preset dhcpd-hosts" "$plain" --preset dhcpd-hosts
  template_case "--preset csv, to --show-vendor" "$shown" --preset csv
}
template_table 1000000
template_table 10000000
