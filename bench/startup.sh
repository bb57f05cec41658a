#!/usr/bin/env bash
# How long a command-line run takes for one small report (about 2 KB), against `cp` of
# the same report in the same run: the program's start-up, which every scripted
# conversion pays. Prints the mean of many runs of each, interleaved, and their ratio.
#   bench/startup.sh [build folder] [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-200}
cmake --build "$build" --target generate_report colvanta >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/home" "$work/in"
"$build/bench/generate_report" --small 1 "$work/in"
report=$(ls "$work/in"/*.prn | head -n 1)
export COLVANTA_HOME="$work/home"
"$build/colvanta" /f:6 "/dfn:$work/out.csv" "$report" 2>/dev/null  # the first run writes set.ini

now() { date +%s%N; }
convert_ns=0
copy_ns=0
for _ in $(seq "$runs"); do
  start=$(now)
  "$build/colvanta" -q /f:6 "/dfn:$work/out.csv" "$report"
  convert_ns=$(( convert_ns + $(now) - start ))
  start=$(now)
  cp "$report" "$work/copy.prn"
  copy_ns=$(( copy_ns + $(now) - start ))
done
awk -v n="$runs" -v b="$(stat -c %s "$report")" -v cv="$convert_ns" -v cp="$copy_ns" 'BEGIN {
  printf "%d-byte report, %d runs each: colvanta %.2f ms, cp %.2f ms, ratio %.1f\n",
         b, n, cv / n / 1e6, cp / n / 1e6, cv / cp }'
