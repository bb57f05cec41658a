#!/usr/bin/env bash
# Takes the README's screenshots from the real program on a virtual X display: the main
# window's two tabs, the two destination dialogs and the column dialog, into docs/; then
# the main window and the box that ends a run again in German, in a dark theme (qt6ct's
# "darker" colours), both, and at 200% scaling.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh"
tools=(xvfb xdotool imagemagick fonts-dejavu-core qt6ct)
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
# The main window is found by its title, the product and version.
title=$("$root/build/colvanta" --version)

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
Xvfb "$DISPLAY" -screen 0 2600x1800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
sleep 1

window() { xdotool search --sync --onlyvisible --name "$1" | head -n 1; }
shot() { sleep 0.6; import -window "$(window "$1")" "$root/docs/$2"; echo "docs/$2"; }
keys() { xdotool key --delay 80 "$@"; sleep 0.4; }
# With no window manager nothing moves the focus: each step gives it to its window.
focus() { xdotool windowfocus --sync "$1"; sleep 0.3; }
# A click at x y inside a window.
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.3; }

mkdir -p "$work/reports/out" "$root/docs" "$work/incoming" "$work/ledgers" "$work/converted"
cp "$root"/examples/*.prn "$work/reports/"
: >"$work/reports/empty.prn"  # a report that fails, for the results and the final box
# A settings folder with two watches that start with the program; $2: its language.
make_home() {
  rm -rf "$1"
  mkdir -p "$1/layouts"
  cp "$root"/examples/layouts/*.ini "$1/layouts/"
  printf 'record count2=2\r\n1\r\n%s\r\n%s\r\n*.prn;*.txt\r\nNo\r\n6=CSV(Comma delimited)(*.csv)\r\n1\r\n%s\r\nSame File Path[Specified File]*mmddyy\r\n<-old->*.prn\r\nYes\r\n-4143=Excel Files(*.xls)\r\n' \
    "$work/incoming" "$work/converted" "$work/ledgers" >"$1/watcher.ini"
  [ -z "${2:-}" ] || printf '[Merovask\\Colvanta]\nLanguage=%s\n' "$2" >"$1/set.ini"
}
# The dark theme: Fusion in qt6ct's darker colours.
mkdir -p "$work/dark/qt6ct"
printf '[Appearance]\ncolor_scheme_path=/usr/share/qt6ct/colors/darker.conf\ncustom_palette=true\nstyle=Fusion\n' \
  >"$work/dark/qt6ct/qt6ct.conf"
# $1: settings folder; $2: "dark" or empty; $3: scale factor.
start_program() {
  (
    cd "$work/reports"
    if [ "${2:-}" = dark ]; then
      export QT_QPA_PLATFORMTHEME=qt6ct XDG_CONFIG_HOME="$work/dark"
    fi
    COLVANTA_HOME="$1" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="${3:-1}" exec "$root/build/colvanta"
  ) >/dev/null 2>&1 &
  program_pid=$!
  main=$(window "$title")
  focus "$main"
}
stop_program() {
  focus "$main"
  keys alt+F4
  wait "$program_pid" || true
  program_pid=""
}
# The box that ends a run: its title is the program's name alone.
summary_box() {
  for _ in $(seq 50); do
    xdotool search --onlyvisible --name "^Colvanta$" >/dev/null && break
    sleep 0.2
  done
  focus "$(window "^Colvanta$")"
}

window() { xdotool search --sync --onlyvisible --name "$1" | head -n 1; }
shot() { sleep 0.6; import -window "$(window "$1")" "$root/docs/$2"; echo "docs/$2"; }
keys() { xdotool key --delay 80 "$@"; sleep 0.4; }
# With no window manager nothing moves the focus: each step gives it to its window.
focus() { xdotool windowfocus --sync "$1"; sleep 0.3; }
# A click at x y inside a window.
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.3; }

# Add Files with the files typed as $1, the destination dialog (titled $2) taken as it is.
add_files() {
  focus "$main"
  keys F2
  xdotool search --sync --onlyvisible --name "Open" >/dev/null || true
  sleep 0.5
  xdotool type --delay 20 "$1"
  keys Return
  # Return until the destination dialog takes it (the pattern box may take the first).
  for _ in $(seq 5); do
    dialog=$(xdotool search --onlyvisible --name "$2" | head -n 1) || true
    [ -z "$dialog" ] && break
    focus "$dialog"
    keys Return
  done
  focus "$main"
}
# Adds the example reports, converts them and takes the final box and the list with each
# row's result; $1: the names' ending; $2: the destination dialog's title.
convert_examples() {
  add_files '"branches.prn" "customers.prn" "empty.prn" "sales.prn"' "$2"
  keys F4
  summary_box
  shot "^Colvanta$" "run-summary$1.png"
  keys Return
  focus "$main"
  shot "$title" "main-window-manual$1.png"
}
# The watcher tab (where a window with watches starts) after a report arrived.
watcher_shot() {
  rm -f "$work/converted/sales.csv"
  cp "$root/examples/sales.prn" "$work/incoming/"
  for _ in $(seq 50); do [ -e "$work/converted/sales.csv" ] && break; sleep 0.2; done
  sleep 1
  shot "$title" "main-window-watcher$1.png"
}

make_home "$work/home"
start_program "$work/home"
watcher_shot ""
keys ctrl+Tab  # to the manual list

# Add Files: the example reports, with a destination folder and a dated name.
keys F2
xdotool search --sync --onlyvisible --name "Open" >/dev/null || true
sleep 0.5
xdotool type --delay 20 '"branches.prn" "customers.prn" "empty.prn" "inventory.prn" "sales.prn"'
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

# Convert them: the final box, then the list with each row's result.
focus "$main"
keys F4
summary_box
shot "^Colvanta$" run-summary.png
keys Return
focus "$main"
shot "$title" main-window-manual.png

# Add Sub-Folders, with its source filled in.
keys F3
dialog=$(window "Add Sub-Folders")
focus "$dialog"
xdotool type --delay 20 "$work/reports"
shot "Add Sub-Folders" add-sub-folders-dialog.png
keys Escape

# The watch dialog.
focus "$main"
keys ctrl+F1
dialog=$(window "Add Watch")
focus "$dialog"
xdotool type --delay 20 "$work/ledgers"
shot "Add Watch" watch-dialog.png
keys Escape

# The column dialog: a report with page headings (dropped, struck through), then the
# German ledger that its layout (chosen by its file name) reads with a decimal comma.
column_dialog() {
  add_files "\"$work/reports/$1\"" "Set Destination File Path"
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
column_dialog stock-pages.prn
keys alt+h
shot "Column Layout" column-layout-page-headings.png
keys Escape
column_dialog GL-2026-01.prn
shot "Column Layout" column-layout-decimal-comma.png
keys Escape
stop_program

# The main window again: German, dark, German and dark, and at 200%.
for variant in de::-de :dark:-dark de:dark:-de-dark ::-200; do
  IFS=: read -r language theme suffix <<<"$variant"
  make_home "$work/home$suffix" "$language"
  scale=1; [ "$suffix" = -200 ] && scale=2
  start_program "$work/home$suffix" "$theme" "$scale"
  watcher_shot "$suffix"
  keys ctrl+Tab
  destination="Set Destination File Path"; [ "$language" = de ] && destination="Zielpfad festlegen"
  convert_examples "$suffix" "$destination"
  stop_program
done
