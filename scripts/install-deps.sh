#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, test and benchmark Colvanta.
# Safe to run again: it only calls apt-get when a package is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libfmt-dev libutf8proc-dev libsimpleini-dev libboost-locale-dev gettext libsqlite3-dev
  libgsf-1-dev libminizip-dev zlib1g-dev libisal-dev libsystemd-dev unzip
  dpkg-dev desktop-file-utils
  qt6-base-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  python3 python3-xlrd python3-openpyxl python3-pandas libreoffice-calc-nogui gnumeric
  locales
  time
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
