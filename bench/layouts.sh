#!/usr/bin/env bash
# A report layout against column detection on the same generated report (100 MB by
# default), to .csv: throughput and peak memory of each.
#   bench/layouts.sh [build folder]   (BENCH_SIZES="10" for a smaller report)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
mb=${BENCH_SIZES:-100}
data=${BENCH_DATA:-$root/bench/data}
mkdir -p "$data"

cmake --build "$build" --target generate_report convert_file >/dev/null
convert="$build/bench/convert_file"
report="$data/report-${mb}MB.prn"
[ -s "$report" ] || "$build/bench/generate_report" "$mb" >"$report"
layouts=$(mktemp -d)
trap 'rm -rf "$layouts"' EXIT

# The generated report's columns, as detection finds them.
printf '[Layout]\nBreaks=13,25,49,62,71,86,101\n' >"$layouts/breaks.ini"
printf '[Layout]\nBreaks=13,25,49,62,71,86,101\nRepeatedHeadings=drop\n[Column1]\nType=date\nDateOrder=YMD\n[Column5]\nType=number\n[Column7]\nType=number\n[Column8]\nType=skip\n' >"$layouts/typed.ini"
printf '[Layout]\nRepeatedHeadings=drop\n' >"$layouts/detect-drop.ini"

# shellcheck source=bench/timing.sh
. "$root/bench/timing.sh"

bytes=$(stat -c %s "$report")
printf '%-44s %10s %10s %8s\n' "$(basename "$report") to .csv" MB/s "peak MB" ms
run_case() {
  local name=$1
  shift
  local out="$data/layout-out.csv" ns peak
  ns=$(best_time "$convert" "$report" "$out" 6 "$@")
  peak=$(peak_kb "$convert" "$report" "$out" 6 "$@")
  awk -v n="$name" -v b="$bytes" -v c="$ns" -v p="$peak" \
    'BEGIN { printf "%-44s %10.0f %10.1f %8.0f\n", n, b / 1e6 / (c / 1e9), p / 1024, c / 1e6 }'
  rm -f "$out"
}
run_case "detected columns (no layout)"
run_case "layout: Breaks" "$layouts/breaks.ini"
run_case "layout: Breaks, drop headings, types, skip" "$layouts/typed.ini"
run_case "layout: detected, drop headings" "$layouts/detect-drop.ini"
