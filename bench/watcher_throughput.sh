#!/usr/bin/env bash
# Copies 1,000 reports of about 20 KB into a folder watched by a headless
# `build/colvanta /min`, and prints the time from the last copy to the last output,
# files per second, and the ratio to the same 1,000 conversions done by one
# command-line run.   bench/watcher_throughput.sh [count]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
count=${1:-1000}
cmake --build "$root/build" --target generate_report colvanta >/dev/null

work=$(mktemp -d)
watcher=""
cleanup() { [ -n "$watcher" ] && kill "$watcher" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
mkdir -p "$work/reports" "$work/in" "$work/out" "$work/cli-out" "$work/home"
# One 20 KB report, copied under many names.
"$root/build/bench/generate_report" 1 180 >"$work/one.prn"
for i in $(seq 1 "$count"); do cp "$work/one.prn" "$work/reports/r$i.prn"; done

now() { date +%s%N; }
start=$(now)
COLVANTA_HOME="$work/home" "$root/build/colvanta" /f:6 "/d:$work/cli-out" "$work/reports/" >/dev/null
cli_ns=$(( $(now) - start ))

printf 'record count2=1\r\n1\r\n%s\r\n%s\r\n*.prn\r\nNo\r\n6=CSV(Comma delimited)(*.csv)\r\n' \
  "$work/in" "$work/out" >"$work/home/watcher.ini"
COLVANTA_HOME="$work/home" "$root/build/colvanta" /min &
watcher=$!
sleep 2  # the first batch interval: the folder is watched then

start=$(now)
cp "$work/reports/"*.prn "$work/in/"
copied=$(now)
while [ "$(ls "$work/out" | wc -l)" -lt "$count" ]; do sleep 0.01; done
done_ns=$(now)
kill "$watcher"; wait "$watcher" || true; watcher=""

awk -v n="$count" -v c="$cli_ns" -v s="$start" -v p="$copied" -v d="$done_ns" 'BEGIN {
  printf "%d reports of 20 KB: copying %.0f ms; last copy to last output %.0f ms; watcher %.0f files/s\n",
         n, (p - s) / 1e6, (d - p) / 1e6, n / ((d - s) / 1e9)
  printf "same conversions by one command-line run: %.0f ms; watcher (first copy to last output) %.0f ms\n",
         c / 1e6, (d - s) / 1e6
  printf "target 2 x command line + one batch interval (1000 ms) = %.0f ms: %s\n",
         2 * c / 1e6 + 1000, ((d - s) <= 2 * c + 1e9) ? "met" : "missed" }'
