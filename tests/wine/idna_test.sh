#!/usr/bin/env bash
# The Windows host-name conversion with and without the system's icu.dll, in a copy of the checks'
# prefix whose system folder gets the stand-in icu.dll: idna_test.sh IDNA_CHECK ICU_STANDIN OUT.
set -euo pipefail
check="$1" standin="$2" out="$3"
base="${KESTRAV_WINE_ROOT:?}"
rm -rf "$out"
mkdir -p "$out"
cp -a "$base/home" "$base/prefix" "$out/"
export KESTRAV_WINE_ROOT="$out"
here="$(dirname "${BASH_SOURCE[0]}")"
bash "$here/run_in_wine.sh" "$check" fallback
cp "$standin" "$out/prefix/drive_c/windows/system32/icu.dll"
bash "$here/run_in_wine.sh" "$check" icu
