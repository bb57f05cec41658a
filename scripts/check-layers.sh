#!/usr/bin/env bash
# Checks that each folder includes only its own headers and those of the layers below it:
# common <- engine <- batch <- watch <- shell <- gui <- app. Test sources may also use the
# shared test helpers in testing/. An include that climbs through ".." (or names "./")
# is refused, since it could reach any layer. Prints each include that breaks a rule and fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

declare -A allowed=(
  [common]="common"
  [engine]="common engine"
  [batch]="common engine batch"
  [watch]="common engine batch watch"
  [shell]="common engine batch watch shell"
  [gui]="common engine batch watch shell gui"
  [app]="common engine batch watch shell gui"
  [testing]="common testing"
  [fuzz]="common engine batch"
  [bench]="common engine batch"
)

broken=0
for folder in "${!allowed[@]}"; do
  [ -d "$root/$folder" ] || continue
  while IFS= read -r -d '' file; do
    layers=" ${allowed[$folder]} "
    case "$file" in
      *_test.cpp | *_test_support.* | *test_main.cpp | */window_test_support.h) layers+="testing " ;;
    esac
    while IFS=: read -r line included; do
      layer=${included%%/*}
      if [[ "$layers" != *" $layer "* ]]; then
        echo "${file#"$root"/}:$line: $folder/ may not include \"$included\" (allowed: ${allowed[$folder]})"
        broken=1
      fi
    done < <(grep -noE '^#include "[A-Za-z_]+/[^"]+"' "$file" | sed -E 's/^([0-9]+):#include "([^"]+)"/\1:\2/')
    # A path that climbs (engine/../shell/logger.h, ../shell/logger.h) or stays (./x.h)
    # would leave its layer unseen by the rule above.
    while IFS=: read -r line included; do
      echo "${file#"$root"/}:$line: \"$included\" climbs out of its folder: name the header from the top"
      broken=1
    done < <(grep -noE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*"' "$file" |
      sed -E 's/^([0-9]+):[^"]*"([^"]*)"/\1:\2/' | grep -E ':(.*/)?\.\.?(/|$)' || true)
  done < <(find "$root/$folder" -name '*.cpp' -print0 -o -name '*.h' -print0)
done
if [ "$broken" -ne 0 ]; then
  echo "Layers broken: see above."
  exit 1
fi
echo "layers: every include points to its own layer or one below"
