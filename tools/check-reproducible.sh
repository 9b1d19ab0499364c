#!/usr/bin/env bash
# Builds the packages twice from the same commit, in two folders and at two times, and compares
# what users receive: every file of dist/ (its SHA256SUMS), and the programs inside them, the
# Linux quorvel and quorvel.exe with the setup support DLL. Any difference is explained by
# diffoscope into build/reproducible/<file>.txt, and the script fails.
# Usage: check-reproducible.sh [COMMIT]   (default HEAD; packages unsigned)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
repo="$PWD"
commit="$(git rev-parse "${1:-HEAD}")"
bash tools/install-deps.sh linux tests windows packaging reproducible

report="$repo/build/reproducible"
rm -rf "$report"
mkdir -p "$report"
work="$(mktemp -d /var/tmp/quorvel-reproducible.XXXXXX)"
trap 'rm -rf "$work"' EXIT

build() {
  local folder="$1"
  git clone -q --no-hardlinks "$repo" "$folder"
  git -C "$folder" checkout -q --detach "$commit"
  local start=$SECONDS
  (cd "$folder" && env -u QUORVEL_SIGNING_CERTIFICATE -u SOURCE_DATE_EPOCH bash tools/package.sh) \
    >"$report/$(basename "$folder")-build.log" 2>&1 ||
    { tail -n 40 "$report/$(basename "$folder")-build.log"; echo "The package build in $folder failed" >&2; exit 1; }
  echo "Packages built in $folder in $((SECONDS - start)) s"
}
build "$work/first"
# Another minute on the clock, so that any time stamp taken from it shows.
sleep 61
build "$work/second"

# What the packages hold, and the programs before they are packed.
programs=(build/linux/src/quorvel build/windows/src/quorvel.exe
  build/windows/packaging/windows/setup_support.dll)
status=0
compare() {
  local name="$1" a="$2" b="$3"
  if cmp -s "$a" "$b"; then
    echo "same:   $name"
  else
    echo "DIFFER: $name (build/reproducible/${name//\//_}.txt)"
    diffoscope --text "$report/${name//\//_}.txt" "$a" "$b" >/dev/null 2>&1 || true
    status=1
  fi
}
for file in "$work/first/dist/"*; do
  name="$(basename "$file")"
  compare "dist/$name" "$file" "$work/second/dist/$name"
done
for program in "${programs[@]}"; do
  compare "$program" "$work/first/$program" "$work/second/$program"
done
if ((status == 0)); then
  echo "Both builds of $commit gave the same files:"
  cat "$work/first/dist/SHA256SUMS"
fi
exit "$status"
