#!/usr/bin/env bash
# Builds the Debian package and checks it with lintian (no error, no warning), installs it
# with apt into a fresh Debian 12 root (made with debootstrap), runs `colvanta --version`,
# one conversion and the headless watcher from the installed location there (a report
# dropped into a watched folder is converted and its line reaches standard error, which
# is what the journal keeps), removes the package with its dependencies and checks that
# nothing of it is left.
# Run as root. COLVANTA_TEST_ROOT names a root made earlier by debootstrap to reuse.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install-deps.sh"
for tool in debootstrap lintian; do
  if ! command -v "$tool" >/dev/null; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$tool"
  fi
done

echo "== build the package"
# RelWithDebInfo, as every build here (-O2; the package's files are stripped): GCC 12 at -O3
# reports false -Wrestrict warnings inside std::string.
cmake -S "$root" -B "$root/build-package" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCOLVANTA_TESTS=OFF -DCOLVANTA_BENCH=OFF >/dev/null
cmake --build "$root/build-package" -j "$(nproc)" >/dev/null
rm -f "$root"/build-package/colvanta_*.deb
(cd "$root/build-package" && cpack -G DEB >/dev/null)
package=$(ls "$root"/build-package/colvanta_*.deb)
echo "$package"
dpkg-deb -f "$package" Depends
desktop-file-validate "$root/packaging/colvanta.desktop"
echo "== lintian"
lintian --fail-on error,warning --tag-display-limit 0 "$package" 2>&1 | grep -v 'root privileges' || true
lintian --fail-on error,warning "$package" >/dev/null 2>&1

fresh=${COLVANTA_TEST_ROOT:-}
made=0
if [ -z "$fresh" ]; then
  fresh=$(mktemp -d)
  made=1
fi
cleanup() {
  umount "$fresh/proc" 2>/dev/null || true
  if [ "$made" -eq 1 ]; then rm -rf "$fresh"; fi
}
trap cleanup EXIT
if [ ! -x "$fresh/usr/bin/apt-get" ]; then
  echo "== a fresh Debian 12 root in $fresh"
  debootstrap --variant=minbase bookworm "$fresh" http://deb.debian.org/debian >/dev/null
fi
# The program finds its installed files from /proc/self/exe, as on a running system.
mount -t proc proc "$fresh/proc"
cp /etc/resolv.conf "$fresh/etc/resolv.conf" 2>/dev/null || true
in_root() { chroot "$fresh" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/tmp/home LANG=C.UTF-8 "$@"; }

echo "== install"
cp "$package" "$fresh/tmp/colvanta.deb"
in_root apt-get update -qq
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq /tmp/colvanta.deb >/dev/null
# The installed program says the version it was built with.
in_root colvanta --version | tee /dev/stderr | grep -qxF "$("$root/build-package/colvanta" --version)"
for file in /usr/bin/colvanta /usr/share/colvanta/index.htm /usr/share/colvanta/License.txt \
  /usr/share/colvanta/locale/de/LC_MESSAGES/default.mo /usr/share/applications/colvanta.desktop \
  /usr/share/icons/hicolor/scalable/apps/colvanta.svg /usr/lib/systemd/user/colvanta-watcher.service \
  /usr/share/mime/packages/colvanta.xml; do
  [ -e "$fresh$file" ] || { echo "missing: $file"; exit 1; }
done
ls "$fresh"/usr/share/man/man1/colvanta.1* >/dev/null

echo "== one conversion from the installed program"
mkdir -p "$fresh/tmp/job" "$fresh/tmp/home"
cp "$root/examples/sales.prn" "$fresh/tmp/job/"
in_root colvanta /f:6 /tmp/job/sales.prn
head -n 3 "$fresh/tmp/job/sales.csv"
[ -s "$fresh/tmp/job/sales.csv" ]
# Settings and logs in the user's XDG folders, nothing beside the program.
[ -f "$fresh/tmp/home/.config/colvanta/set.ini" ]
ls "$fresh/tmp/home/.local/state/colvanta/" | grep -q '\.log$'
[ ! -e "$fresh/usr/bin/set.ini" ]
# The German catalogue is found where the package put it.
# (The run fails, as it should: one error.)
{ in_root env LANGUAGE=de colvanta /f:6 /tmp/job/missing/ 2>&1 || true; } | grep -q "existiert nicht"

echo "== the headless watcher"
# No user systemd runs in a chroot: the unit's command itself, stopped as systemd stops it.
grep -qx 'Type=notify' "$fresh/usr/lib/systemd/user/colvanta-watcher.service"
grep -qx 'ExecStart=/usr/bin/colvanta --headless' "$fresh/usr/lib/systemd/user/colvanta-watcher.service"
mkdir -p "$fresh/tmp/watched" "$fresh/tmp/converted" "$fresh/tmp/home/.config/colvanta"
printf 'record count2=1\r\n1\r\n/tmp/watched\r\n/tmp/converted\r\n*.prn\r\nNo\r\n6=CSV(Comma delimited)(*.csv)\r\n' \
  >"$fresh/tmp/home/.config/colvanta/watcher.ini"
in_root sh -c 'colvanta --headless 2>/tmp/journal.txt & echo $! >/tmp/service.pid; wait' &
runner=$!
sleep 3
cp "$root/examples/sales.prn" "$fresh/tmp/watched/"
for _ in $(seq 100); do [ -s "$fresh/tmp/converted/sales.csv" ] && break; sleep 0.2; done
sleep 1
kill -TERM "$(cat "$fresh/tmp/service.pid")"
wait "$runner"
cat "$fresh/tmp/journal.txt"
[ -s "$fresh/tmp/converted/sales.csv" ]
grep -q "successfully convert /tmp/watched/sales.prn to /tmp/converted/sales.csv" "$fresh/tmp/journal.txt"

echo "== remove"
# What the package owned; the dependencies' own leftovers (users, machine id) are theirs.
in_root dpkg-query -L colvanta >"$fresh/tmp/owned.txt"
in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq --autoremove colvanta >/dev/null
in_root dpkg-query -W colvanta 2>/dev/null && { echo "still installed"; exit 1; }
left=0
while read -r path; do
  if [ -f "$fresh$path" ] || [ -L "$fresh$path" ]; then echo "left behind: $path"; left=1; fi
done <"$fresh/tmp/owned.txt"
# Nothing named after the program outside the user's own folders (here /tmp/home).
named=$(in_root find / -xdev \( -path /proc -o -path /tmp \) -prune -o -iname '*colvanta*' -print)
if [ -n "$named" ]; then echo "left behind: $named"; left=1; fi
[ "$left" -eq 0 ]
echo "package installed, used and removed cleanly"
