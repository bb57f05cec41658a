#!/usr/bin/env bash
# Installs what is missing, builds build/colvanta, and converts the example reports of
# examples/ into all three formats (build/examples/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target colvanta

out="$root/build/examples"
mkdir -p "$out"
for format in -4143 -4158 6 51; do
  # The exit code is the number of errors; every example must convert.
  "$root/build/colvanta" "/f:$format" "/d:$out" "$root/examples/"
done
echo "Converted into $out:"
ls -l "$out"
echo
echo "== $out/sales.csv"
cat "$out/sales.csv"
