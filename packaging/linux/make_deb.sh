#!/usr/bin/env bash
# Stages the Debian package's files and makes the package: the stripped program, its manual page,
# the desktop entry, the icons, the AppStream metainfo, the changelog and copyright, md5sums, and
# a control file whose Depends dpkg-shlibdeps computes from the program.
# Usage: make_deb.sh PROGRAM META_FOLDER LOGO PACKAGE APP_ID STAGING_FOLDER OUTPUT.deb SIZE...
set -euo pipefail
program="$1" meta="$2" logo="$3" package="$4" app_id="$5" root="$6" output="$7"
shift 7
tools="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../tools" && pwd)"

rm -rf "$root"
mkdir -p "$root/DEBIAN" "$root/usr/bin" "$root/usr/share/applications" \
  "$root/usr/share/metainfo" "$root/usr/share/doc/$package" "$root/usr/share/man/man1"
install -m 0755 "$program" "$root/usr/bin/$package"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$root/usr/bin/$package"
install -m 0644 "$meta/desktop" "$root/usr/share/applications/$app_id.desktop"
install -m 0644 "$meta/metainfo.xml" "$root/usr/share/metainfo/$app_id.metainfo.xml"
install -m 0644 "$meta/copyright" "$root/usr/share/doc/$package/copyright"
gzip -9n <"$meta/changelog" >"$root/usr/share/doc/$package/changelog.gz"
gzip -9n <"$meta/manpage" >"$root/usr/share/man/man1/$package.1.gz"
chmod 0644 "$root/usr/share/doc/$package/changelog.gz" "$root/usr/share/man/man1/$package.1.gz"

icons="$(mktemp -d)"
trap 'rm -rf "$icons"' EXIT
python3 "$tools/icon_sizes.py" "$logo" "$icons" "$@"
for size in "$@"; do
  install -D -m 0644 "$icons/$size.png" \
    "$root/usr/share/icons/hicolor/${size}x${size}/apps/$package.png"
done

# dpkg-shlibdeps reads the package's name from a source control file in debian/.
work="$(mktemp -d)"
trap 'rm -rf "$icons" "$work"' EXIT
mkdir -p "$work/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$package" "$package" \
  >"$work/debian/control"
depends="$(cd "$work" && dpkg-shlibdeps -O "$root/usr/bin/$package" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')"
[[ -n "$depends" ]] || { echo "make_deb.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

size_kb="$(du -sk --exclude=DEBIAN "$root" | cut -f1)"
{
  sed '/^Description:/,$d' "$meta/control"
  echo "Installed-Size: $size_kb"
  echo "Depends: $depends"
  sed -n '/^Description:/,$p' "$meta/control"
} >"$root/DEBIAN/control"
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

dpkg-deb --root-owner-group -Zxz --build "$root" "$output" >/dev/null
