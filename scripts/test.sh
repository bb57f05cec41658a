#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the normal build, the same
# tests under AddressSanitizer and UndefinedBehaviorSanitizer, and the report fuzzer
# for FUZZ_SECONDS seconds (60 unless set).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$root/scripts/install-deps.sh"

echo "== style"
(cd "$root" && git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror)

echo "== layers"
"$root/scripts/check-layers.sh"

echo "== build and test"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j "$jobs"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs"

echo "== build and test with ASan and UBSan"
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCOLVANTA_SANITIZE=ON \
  -DCOLVANTA_BENCH=OFF >/dev/null
cmake --build "$root/build-asan" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs"

echo "== fuzz the report reader for ${FUZZ_SECONDS:-60} s"
"$root/fuzz/run.sh" "${FUZZ_SECONDS:-60}"
