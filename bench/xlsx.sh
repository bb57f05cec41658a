#!/usr/bin/env bash
# Converts generated reports of 10 and 100 MB to .xlsx and to .csv in the same run, and
# prints both times, their ratio and the peak memory of the .xlsx conversion.
#   bench/xlsx.sh [build folder]   (sizes can be changed with BENCH_SIZES="10 100 400")
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
sizes=${BENCH_SIZES:-"10 100"}
data=${BENCH_DATA:-$root/bench/data}
mkdir -p "$data"
cmake --build "$build" --target generate_report convert_file >/dev/null

now() { date +%s%N; }
printf '%-18s %10s %10s %8s %14s\n' report "csv ms" "xlsx ms" "x csv" "xlsx peak MB"
for size in $sizes; do
  report="$data/report-${size}MB.prn"
  [ -f "$report" ] || "$build/bench/generate_report" "$size" > "$report"
  start=$(now); "$build/bench/convert_file" "$report" "$data/out.csv" 6 >/dev/null
  csv_ns=$(( $(now) - start ))
  start=$(now); "$build/bench/convert_file" "$report" "$data/out.xlsx" 51 >/dev/null
  xlsx_ns=$(( $(now) - start ))
  peak=$(/usr/bin/time -f '%M' "$build/bench/convert_file" "$report" "$data/out.xlsx" 51 2>&1 >/dev/null | tail -n 1)
  awk -v n="$(basename "$report")" -v c="$csv_ns" -v x="$xlsx_ns" -v p="$peak" \
    'BEGIN { printf "%-18s %10.0f %10.0f %8.1f %14.1f\n", n, c / 1e6, x / 1e6, x / c, p / 1024 }'
done
rm -f "$data/out.csv" "$data/out.xlsx"
