#!/usr/bin/env bash
# Extracts the catalogue template of every translatable English text of the program's
# sources into $1 (po/colvanta.pot by default). The marks: Translate, FormatTranslated, Tr,
# En and N_ take the text as their argument, AddAction as its second.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/po/colvanta.pot}
cd "$root"
find common engine batch watch shell gui app -name '*.cpp' -o -name '*.h' | grep -v '_test\.cpp$' |
  grep -v 'window_test_support' | LC_ALL=C sort |
  xargs xgettext --from-code=UTF-8 --language=C++ --no-location --sort-output \
    --keyword=Translate --keyword=FormatTranslated --keyword=Tr --keyword=En --keyword=N_ \
    --keyword=AddAction:3 --package-name=Colvanta --omit-header -o "$out"
