#!/usr/bin/env bash
# Installs the Debian packages listed in tools/deps/<set>.txt (default: linux); a set's
# tools/deps/<set>.sh, when present, runs first (for apt sources the set needs).
# Idempotent and non-interactive; does nothing when everything is already there.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
packages=()
for set in "${@:-linux}"; do
  if [[ -f "$here/deps/$set.sh" ]]; then
    source "$here/deps/$set.sh"
  fi
  while read -r line; do
    line="${line%%#*}"
    [[ -n "${line// }" ]] && packages+=("${line// }")
  done < "$here/deps/$set.txt"
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
  exit 0
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
