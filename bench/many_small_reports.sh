#!/usr/bin/env bash
# Converts a folder of 10,000 small reports (about 2 KB each) to .csv in one run of
# build/colvanta, and copies the same folder with `cp -r` in the same run; prints both
# times and their ratio.   bench/many_small_reports.sh [count]
# BENCH_LAYOUTS=N puts N report layouts in the settings' layouts folder, the last one for
# every report (*.prn), so that each report looks through them all.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
count=${1:-10000}
cmake --build "$root/build" --target generate_report colvanta >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/in" "$work/home"
layouts=${BENCH_LAYOUTS:-0}
if [ "$layouts" -gt 0 ]; then
  mkdir "$work/home/layouts"
  for i in $(seq "$layouts"); do
    mask='*.other'
    [ "$i" -eq "$layouts" ] && mask='*.prn'
    printf '[Layout]\nMask=%s\nRepeatedHeadings=drop\n[Column2]\nType=number\n' "$mask" \
      >"$work/home/layouts/layout$(printf %03d "$i").ini"
  done
fi
"$root/build/bench/generate_report" --small "$count" "$work/in"
sync

now() { date +%s%N; }
start=$(now)
cp -r "$work/in" "$work/copy"
copy_ns=$(( $(now) - start ))

start=$(now)
COLVANTA_HOME="$work/home" "$root/build/colvanta" /f:6 "/d:$work/out" "$work/in/"
convert_ns=$(( $(now) - start ))

converted=$(ls "$work/out" | wc -l)
awk -v n="$count" -v c="$converted" -v cp="$copy_ns" -v cv="$convert_ns" 'BEGIN {
  printf "%d reports (%d converted): cp -r %.0f ms, conversion to .csv %.0f ms, ratio %.1f\n",
         n, c, cp / 1e6, cv / 1e6, cv / cp }'
