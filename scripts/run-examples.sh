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

# The German ledger gives the same numbers whatever the machine's locale: its columns
# decide how they read, not LC_NUMERIC.
if ! locale -a 2>/dev/null | tr -d - | grep -qix 'de_DE.utf8'; then
  localedef -i de_DE -f UTF-8 de_DE.UTF-8 >/dev/null 2>&1 || true
fi
if locale -a 2>/dev/null | tr -d - | grep -qix 'de_DE.utf8'; then
  for loc in C.UTF-8 de_DE.UTF-8; do
    mkdir -p "$out/$loc"
    LC_ALL=$loc "$root/build/colvanta" --quiet --format csv --plain-numbers \
      --output-dir "$out/$loc" "$root/examples/GL-2026-01.prn"
    LC_ALL=$loc "$root/build/colvanta" --quiet --format xlsx --output-dir "$out/$loc" \
      "$root/examples/GL-2026-01.prn"
  done
  cmp "$out/C.UTF-8/GL-2026-01.csv" "$out/de_DE.UTF-8/GL-2026-01.csv"
  if /usr/bin/python3 -c 'import openpyxl' 2>/dev/null; then
    for loc in C.UTF-8 de_DE.UTF-8; do
      /usr/bin/python3 "$root/engine/testdata/read_xlsx.py" "$out/$loc/GL-2026-01.xlsx" \
        --formats >"$out/$loc/GL-2026-01.cells"
    done
    cmp "$out/C.UTF-8/GL-2026-01.cells" "$out/de_DE.UTF-8/GL-2026-01.cells"
  fi
  echo
  echo "== GL-2026-01 under C.UTF-8 and de_DE.UTF-8: the same numbers"
  cat "$out/C.UTF-8/GL-2026-01.csv"
else
  echo "(no de_DE.UTF-8 locale and none can be made: the locale check is skipped)"
fi
