#!/usr/bin/env bash
# Runs a headless `build/colvanta /min` over one watched folder, drops small reports into
# it in rounds (50,000 in all unless given), and prints the service's resident memory
# after each round: it must stay flat (target: under 40 MB).
#   bench/watcher_memory.sh [total] [per round]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
total=${1:-50000}
round=${2:-5000}
cmake --build "$root/build" --target colvanta >/dev/null

work=$(mktemp -d)
watcher=""
cleanup() {
  if [ -n "$watcher" ]; then kill "$watcher" 2>/dev/null; wait "$watcher" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/in" "$work/out" "$work/home" "$work/batch"
report=$'Item        Qty     Price\r\nApple        12      1.50\r\nPear          3     12.00\r\n'
printf 'record count2=1\r\n1\r\n%s\r\n%s\r\n*.prn\r\nNo\r\n6=CSV(Comma delimited)(*.csv)\r\n' \
  "$work/in" "$work/out" >"$work/home/watcher.ini"
env -u DISPLAY -u WAYLAND_DISPLAY COLVANTA_HOME="$work/home" "$root/build/colvanta" /min &
watcher=$!
sleep 2  # the first batch interval: the folder is watched then

rss_mb() { awk '/VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$watcher/status"; }
printf '%10s %10s %10s\n' converted "RSS MB" "seconds"
start=$(date +%s)
done_count=0
while [ "$done_count" -lt "$total" ]; do
  rm -f "$work/batch/"*
  for ((i = 1; i <= round; ++i)); do printf '%s' "$report" >"$work/batch/r$((done_count + i)).prn"; done
  mv "$work/batch/"*.prn "$work/in/"
  done_count=$((done_count + round))
  while [ "$(find "$work/out" -name '*.csv' | wc -l)" -lt "$round" ]; do sleep 0.2; done
  # Sources and outputs go, as a real drop folder's would; the service goes on.
  find "$work/in" "$work/out" -type f -delete
  printf '%10d %10s %10d\n' "$done_count" "$(rss_mb)" $(( $(date +%s) - start ))
done
