#!/usr/bin/env bash
# Converts reports with one 50 MB line of different shapes (one field, words with single
# spaces, millions of fields, UTF-8, Latin-1) to .csv and .txt, and prints each one's
# peak memory beside the bound it must stay under: 3 x the longest line + 32 MB.
#   bench/long_lines.sh [build folder]   (LONG_LINE_MB=20 changes the line's size)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
mb=${LONG_LINE_MB:-50}
data=${BENCH_DATA:-$root/bench/data}
mkdir -p "$data"

cmake --build "$build" --target convert_file >/dev/null
convert="$build/bench/convert_file"

python3 - "$data" "$mb" <<'PY'
import os, sys
folder, size = sys.argv[1], int(sys.argv[2]) * 1000 * 1000
shapes = {
    "one-field": ("x", "latin-1"),
    "words": ("abcd efgh ", "latin-1"),
    "dense-fields": ("x  ", "latin-1"),
    "utf8-wide": ("é", "utf-8"),
    "utf8-fields": ("Müller  ", "utf-8"),
    "latin1-fields": ("M\xfcller  ", "latin-1"),
}
for name, (unit, encoding) in shapes.items():
    path = os.path.join(folder, f"line-{name}-{size // 1000000}MB.prn")
    if os.path.exists(path):
        continue
    piece = unit.encode(encoding)
    with open(path, "wb") as out:
        out.write(piece * (size // len(piece)) + b"\n")
PY

printf '%-34s %6s %10s %10s\n' report format "peak MB" "bound MB"
for report in "$data"/line-*-"${mb}"MB.prn; do
  bytes=$(stat -c %s "$report")
  for format in 6:csv -4158:txt; do
    peak=$(/usr/bin/time -f '%M' "$convert" "$report" "$data/out" "${format%%:*}" 2>&1 >/dev/null | tail -n 1)
    awk -v name="$(basename "$report")" -v f="${format##*:}" -v p="$peak" -v b="$bytes" \
      'BEGIN { printf "%-34s %6s %10.1f %10.1f\n", name, f, p * 1024 / 1e6, (3 * b + 32e6) / 1e6 }'
    rm -f "$data/out"
  done
done
