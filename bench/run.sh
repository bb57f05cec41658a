#!/usr/bin/env bash
# Converts generated reports of 10, 100 and 400 MB to .csv, .csv with plain numbers
# (every cell typed), .txt and (up to 100 MB) .xlsx, and a 60,000-line report to .xls,
# and prints throughput, peak memory and the ratio of each conversion's time to `wc -l`
# on the same file in the same run.
#   bench/run.sh [build folder]   (sizes can be changed with BENCH_SIZES="10 100")
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
sizes=${BENCH_SIZES:-"10 100 400"}
data=${BENCH_DATA:-$root/bench/data}
mkdir -p "$data"

cmake --build "$build" --target generate_report convert_file >/dev/null
generate="$build/bench/generate_report"
convert="$build/bench/convert_file"

# shellcheck source=bench/timing.sh
. "$root/bench/timing.sh"

printf '%-22s %8s %10s %10s %10s %12s\n' report format MB/s "peak MB" "wc -l ms" "x wc -l"
run_case() {
  local report=$1 format=$2 code=$3 extension=$4
  local out="$data/out$extension" bytes wc_ns conv_ns peak
  bytes=$(stat -c %s "$report")
  wc_ns=$(best_time wc -l "$report")
  conv_ns=$(best_time "$convert" "$report" "$out" "$code")
  peak=$(peak_kb "$convert" "$report" "$out" "$code")
  awk -v name="$(basename "$report")" -v f="$format" -v b="$bytes" -v c="$conv_ns" -v w="$wc_ns" -v p="$peak" \
    'BEGIN { printf "%-22s %8s %10.0f %10.1f %10.1f %12.1f\n", name, f, b / 1e6 / (c / 1e9), p / 1024, w / 1e6, c / w }'
  rm -f "$out"
}

for mb in $sizes; do
  report="$data/report-${mb}MB.prn"
  [ -s "$report" ] || "$generate" "$mb" >"$report"
  run_case "$report" csv 6 .csv
  PLAIN_NUMBERS=1 run_case "$report" csv-plain 6 .csv
  run_case "$report" txt -4158 .txt
  if [ "$mb" -le 100 ]; then run_case "$report" xlsx 51 .xlsx; fi
done
report="$data/report-60000-lines.prn"
[ -s "$report" ] || "$generate" 1000 60000 >"$report"
run_case "$report" xls -4143 .xls
