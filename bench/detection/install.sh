#!/usr/bin/env bash
# Installs the programs whose printed tables make the column-detection corpus, and pandas
# for the comparison: bench/detection/install.sh && bench/detection/make_corpus.py
# (the corpus is kept in the repository: scoring needs only pandas).
set -euo pipefail
packages=(hledger ledger sqlite3 r-base-core python3-pandas python3-tabulate python3-prettytable
  procps coreutils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
