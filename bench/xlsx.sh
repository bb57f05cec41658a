#!/usr/bin/env bash
# Converts generated reports of 10 and 100 MB to .xlsx and to .csv, interleaved in one run
# (the machine may be shared), and prints for each the wall and CPU seconds, the .xlsx's
# ratios to the .csv and its peak memory.
#   bench/xlsx.sh [build folder]   (BENCH_SIZES="10 100 400", BENCH_ROUNDS=3)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
sizes=${BENCH_SIZES:-"10 100"}
rounds=${BENCH_ROUNDS:-2}
data=${BENCH_DATA:-$root/bench/data}
mkdir -p "$data"
cmake --build "$build" --target generate_report convert_file >/dev/null

# Wall seconds, CPU seconds and peak kilobytes of one conversion.
measure() {
  /usr/bin/time -f '%e %U %S %M' "$build/bench/convert_file" "$1" "$2" "$3" 2>&1 >/dev/null |
    tail -n 1 | awk '{ printf "%s %.2f %s", $1, $2 + $3, $4 }'
}

printf '%-18s %8s %8s %8s %8s %7s %7s %10s\n' report "csv s" "csv cpu" "xlsx s" "xlsx cpu" \
  "x wall" "x cpu" "xlsx MB"
for size in $sizes; do
  report="$data/report-${size}MB.prn"
  [ -f "$report" ] || "$build/bench/generate_report" "$size" > "$report"
  for round in $(seq "$rounds"); do
    read -r csv_wall csv_cpu _ <<< "$(measure "$report" "$data/out.csv" 6)"
    read -r xlsx_wall xlsx_cpu xlsx_kb <<< "$(measure "$report" "$data/out.xlsx" 51)"
    awk -v n="$(basename "$report")" -v cw="$csv_wall" -v cc="$csv_cpu" -v xw="$xlsx_wall" \
      -v xc="$xlsx_cpu" -v kb="$xlsx_kb" 'BEGIN {
        printf "%-18s %8.2f %8.2f %8.2f %8.2f %7.1f %7.1f %10.1f\n",
          n, cw, cc, xw, xc, xw / cw, xc / cc, kb / 1024 }'
  done
done
rm -f "$data/out.csv" "$data/out.xlsx"
