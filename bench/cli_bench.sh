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
