#!/usr/bin/env bash
# Stages the files that both Linux packages install under ROOT/usr: the stripped program, its
# manual page, the desktop entry, the AppStream metainfo and the icons in the hicolor theme.
# Folders 0755, files 0644, the program 0755, whatever the caller's umask.
# Usage: stage_files.sh PROGRAM META_FOLDER LOGO PACKAGE APP_ID ROOT SIZE...
set -euo pipefail
program="$1" meta="$2" logo="$3" package="$4" app_id="$5" root="$6"
shift 6
tools="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../tools" && pwd)"
umask 022

mkdir -p "$root/usr/bin" "$root/usr/share/applications" "$root/usr/share/metainfo" \
  "$root/usr/share/man/man1"
install -m 0755 "$program" "$root/usr/bin/$package"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$root/usr/bin/$package"
install -m 0644 "$meta/desktop" "$root/usr/share/applications/$app_id.desktop"
install -m 0644 "$meta/metainfo.xml" "$root/usr/share/metainfo/$app_id.metainfo.xml"
gzip -9n <"$meta/manpage" >"$root/usr/share/man/man1/$package.1.gz"
chmod 0644 "$root/usr/share/man/man1/$package.1.gz"

icons="$(mktemp -d)"
trap 'rm -rf "$icons"' EXIT
python3 "$tools/icon_sizes.py" "$logo" "$icons" "$@"
for size in "$@"; do
  install -D -m 0644 "$icons/$size.png" \
    "$root/usr/share/icons/hicolor/${size}x${size}/apps/$package.png"
done
