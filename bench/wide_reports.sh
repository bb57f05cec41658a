#!/usr/bin/env bash
# Peak memory of reports whose tables are far wider than their lines: a 10 MB report whose
# heading has 3,000 fields (every row then has 3,000 mostly empty cells), and the same
# report under a layout of 10,000 breaks, in each format. The engine's bound is three
# times the longest line and 32 MB, whatever the number of columns.
#   bench/wide_reports.sh [build folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
data=${BENCH_DATA:-$root/bench/data}
mkdir -p "$data"
cmake --build "$build" --target colvanta >/dev/null
# shellcheck source=bench/timing.sh
. "$root/bench/timing.sh"

report="$data/wide-heading-10MB.prn"
layout="$data/breaks-10000.ini"
if [ ! -s "$report" ]; then
  {
    for ((i = 0; i < 3000; i++)); do printf 'F%d  ' "$i"; done
    printf '\r\n'
    # yes ends on the closed pipe: no error here.
    (set +o pipefail; yes $'Apple  12  1.50  Pear  3\r' | head -n 380000)
  } > "$report"
fi
[ -s "$layout" ] || { printf '[Layout]\nBreaks='; seq -s, 2 10001; } > "$layout"

printf '%-10s %-8s %10s %10s\n' case format seconds "peak MB"
for format in csv txt xlsx; do
  for case in heading breaks; do
    extra=()
    [ "$case" = breaks ] && extra=(--layout "$layout")
    out="$data/wide-out.$format"
    start=$(date +%s%N)
    peak=$(peak_kb "$build/colvanta" --quiet --format "$format" "${extra[@]}" "$report" -o "$out")
    end=$(date +%s%N)
    awk -v c="$case" -v f="$format" -v t="$((end - start))" -v p="$peak" \
      'BEGIN { printf "%-10s %-8s %10.1f %10.1f\n", c, f, t / 1e9, p / 1024 }'
    rm -f "$out"
  done
done
