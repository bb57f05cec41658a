#!/usr/bin/env bash
# .xls against .csv of the same reports, in one run: a generated 60,000-line sales report,
# and a full sheet of 65,536 lines by 20 columns, half of them distinct labels (the table
# of strings at its largest), half numbers. Prints both times, their ratio and the peak
# memory of the .xls conversion.
#   bench/xls.sh [build folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
data=${BENCH_DATA:-$root/bench/data}
mkdir -p "$data"
cmake --build "$build" --target generate_report convert_file >/dev/null

sales="$data/sales-60000-lines.prn"
[ -f "$sales" ] || "$build/bench/generate_report" 100 60000 > "$sales"
full="$data/full-sheet-65536x20.prn"
if [ ! -f "$full" ]; then
  awk 'BEGIN {
    for (r = 0; r < 65536; r++) {
      line = ""
      for (c = 0; c < 20; c++) {
        cell = (c % 2 == 0) ? sprintf("Item-%05d-%02d", r, c) : sprintf("%.2f", (r * 31 + c * 7) % 100000 / 100)
        line = line sprintf("%-16s", cell)
      }
      printf "%s\r\n", line
    }
  }' > "$full"
fi

now() { date +%s%N; }
printf '%-26s %10s %10s %8s %12s\n' report "csv ms" "xls ms" "x csv" "xls peak MB"
for report in "$sales" "$full"; do
  for round in 1 2; do
    start=$(now); "$build/bench/convert_file" "$report" "$data/out.csv" 6 >/dev/null
    csv_ns=$(( $(now) - start ))
    start=$(now); "$build/bench/convert_file" "$report" "$data/out.xls" -4143 >/dev/null
    xls_ns=$(( $(now) - start ))
    peak=$(/usr/bin/time -f '%M' "$build/bench/convert_file" "$report" "$data/out.xls" -4143 2>&1 >/dev/null | tail -n 1)
    awk -v n="$(basename "$report")" -v c="$csv_ns" -v x="$xls_ns" -v p="$peak" \
      'BEGIN { printf "%-26s %10.0f %10.0f %8.1f %12.1f\n", n, c / 1e6, x / 1e6, x / c, p / 1024 }'
  done
done
rm -f "$data/out.csv" "$data/out.xls"
