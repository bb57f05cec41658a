#!/usr/bin/env bash
# Takes the README's screenshots from the real program on a virtual X display: the main
# window's two tabs, the two destination dialogs and the column dialog, into docs/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh"
tools=(xvfb xdotool imagemagick fonts-dejavu-core)
missing=()
for p in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=(); [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" --target colvanta

work=$(mktemp -d)
xvfb_pid=""
program_pid=""
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export DISPLAY=:97
Xvfb "$DISPLAY" -screen 0 1100x760x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
sleep 1

mkdir -p "$work/home/layouts" "$work/reports/out" "$root/docs"
cp "$root"/examples/*.prn "$work/reports/"
cp "$root"/examples/layouts/*.ini "$work/home/layouts/"
# Two watches that start with the program.
mkdir -p "$work/incoming" "$work/ledgers" "$work/converted"
printf 'record count2=2\r\n1\r\n%s\r\n%s\r\n*.prn;*.txt\r\nNo\r\n6=CSV(Comma delimited)(*.csv)\r\n1\r\n%s\r\nSame File Path[Specified File]*mmddyy\r\n<-old->*.prn\r\nYes\r\n-4143=Excel Files(*.xls)\r\n' \
  "$work/incoming" "$work/converted" "$work/ledgers" >"$work/home/watcher.ini"
cd "$work/reports"
COLVANTA_HOME="$work/home" QT_QPA_PLATFORM=xcb "$root/build/colvanta" >/dev/null 2>&1 &
program_pid=$!

window() { xdotool search --sync --onlyvisible --name "$1" | head -n 1; }
shot() { sleep 0.6; import -window "$(window "$1")" "$root/docs/$2"; echo "docs/$2"; }
keys() { xdotool key --delay 80 "$@"; sleep 0.4; }
# With no window manager nothing moves the focus: each step gives it to its window.
focus() { xdotool windowfocus --sync "$1"; sleep 0.3; }
# A click at x y inside a window.
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.3; }

main=$(window "Colvanta 2.0 Build130830")
focus "$main"

# Add Files: the four example reports, with a destination folder and a dated name.
keys F2
xdotool search --sync --onlyvisible --name "Open" >/dev/null || true
sleep 0.5
xdotool type --delay 20 '"branches.prn" "customers.prn" "inventory.prn" "sales.prn"'
keys Return
dialog=$(window "Set Destination File Path")
focus "$dialog"
click "$dialog" 340 76
xdotool type --delay 20 "$work/reports/out"
click "$dialog" 110 146
keys ctrl+a
xdotool type --delay 20 'mmddyy*'
shot "Set Destination File Path" set-destination-dialog.png
keys Return

# Convert them, then close the final message.
focus "$main"
keys F4
sleep 2
focus "$(window "Colvanta$")"
keys Return
focus "$main"
shot "Colvanta 2.0 Build130830" main-window-manual.png

# Add Sub-Folders, with its source filled in.
keys F3
dialog=$(window "Add Sub-Folders")
focus "$dialog"
xdotool type --delay 20 "$work/reports"
shot "Add Sub-Folders" add-sub-folders-dialog.png
keys Escape

# The watcher tab, after a report arrived in a watched folder.
focus "$main"
keys ctrl+Tab
cp "$root/examples/sales.prn" "$work/incoming/"
for _ in $(seq 50); do [ -e "$work/converted/sales.csv" ] && break; sleep 0.2; done
sleep 1
shot "Colvanta 2.0 Build130830" main-window-watcher.png

# The watch dialog.
keys ctrl+F1
dialog=$(window "Add Watch")
focus "$dialog"
xdotool type --delay 20 "$work/ledgers"
shot "Add Watch" watch-dialog.png
keys Escape

# The column dialog: a report with page headings (dropped, struck through), then the
# German ledger that its layout (chosen by its file name) reads with a decimal comma.
column_dialog() {
  focus "$main"
  keys F2
  xdotool search --sync --onlyvisible --name "Open" >/dev/null || true
  sleep 0.5
  xdotool type --delay 20 "\"$work/reports/$1\""
  keys Return
  # Return until the destination dialog takes it (the pattern box may take the first).
  for _ in $(seq 5); do
    dialog=$(xdotool search --onlyvisible --name "Set Destination File Path" | head -n 1) || true
    [ -z "$dialog" ] && break
    focus "$dialog"
    keys Return
  done
  focus "$main"
  keys ctrl+l
  # The focused entry's report, or, when the list has none focused, asked for.
  for _ in $(seq 25); do
    xdotool search --onlyvisible --name "Column Layout" >/dev/null && break
    if xdotool search --onlyvisible --name "Choose Report" >/dev/null; then
      focus "$(window "Choose Report")"
      xdotool type --delay 20 "$work/reports/$1"
      keys Return
    fi
    sleep 0.2
  done
  focus "$(window "Column Layout")"
}
focus "$main"
keys ctrl+Tab  # back to the manual list
column_dialog stock-pages.prn
keys alt+h
shot "Column Layout" column-layout-page-headings.png
keys Escape
column_dialog GL-2026-01.prn
shot "Column Layout" column-layout-decimal-comma.png
keys Escape
focus "$main"
keys alt+F4
wait "$program_pid" || true
program_pid=""
