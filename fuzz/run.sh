#!/usr/bin/env bash
# Builds the report fuzzer with clang (libFuzzer, ASan, UBSan) and runs it for the
# given number of seconds (default 60). Any crash, leak or sanitizer report fails.
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCOLVANTA_FUZZ=ON -DCOLVANTA_TESTS=OFF -DCOLVANTA_BENCH=OFF >/dev/null
cmake --build "$build" --target prn_fuzzer

work="$root/fuzz/corpus-work"
mkdir -p "$work"
cp -n "$root"/fuzz/corpus/* "$work"/ 2>/dev/null || true
"$build/fuzz/prn_fuzzer" -max_total_time="$seconds" -max_len=16384 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$build/" "$work"
