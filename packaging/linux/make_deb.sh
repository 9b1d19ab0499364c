#!/usr/bin/env bash
# Stages the Debian package's files and makes the package: the files both Linux packages install
# (stage_files.sh), the changelog and copyright, md5sums, and a control file whose Depends
# dpkg-shlibdeps computes from the program.
# Usage: make_deb.sh PROGRAM META_FOLDER LOGO PACKAGE APP_ID STAGING_FOLDER OUTPUT.deb SIZE...
set -euo pipefail
program="$1" meta="$2" logo="$3" package="$4" app_id="$5" root="$6" output="$7"
shift 7
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# Folders and files readable by all, whatever the caller's umask.
umask 022
: "${SOURCE_DATE_EPOCH:?make_deb.sh needs SOURCE_DATE_EPOCH, the time of every file it packs}"

rm -rf "$root"
bash "$here/stage_files.sh" "$program" "$meta" "$logo" "$package" "$app_id" "$root" "$@"
mkdir -p "$root/DEBIAN" "$root/usr/share/doc/$package"
install -m 0644 "$meta/copyright" "$root/usr/share/doc/$package/copyright"
gzip -9n <"$meta/changelog" >"$root/usr/share/doc/$package/changelog.gz"
chmod 0644 "$root/usr/share/doc/$package/changelog.gz"

# dpkg-shlibdeps reads the package's name from a source control file in debian/.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$package" "$package" \
  >"$work/debian/control"
depends="$(cd "$work" && dpkg-shlibdeps -O "$root/usr/bin/$package" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')"
[[ -n "$depends" ]] || { echo "make_deb.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

# As dpkg counts it: each file's size in whole KiB, and one for each folder and link, whatever the
# file system below the staging folder.
size_kb="$(cd "$root" && find usr \( -type f -printf '%s\n' \) -o -printf '1024\n' |
  awk '{ kb += int(($1 + 1023) / 1024) } END { print kb }')"
{
  sed '/^Description:/,$d' "$meta/control"
  echo "Installed-Size: $size_kb"
  echo "Depends: $depends"
  sed -n '/^Description:/,$p' "$meta/control"
} >"$root/DEBIAN/control"
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

# Every file and folder carries the commit's time; dpkg-deb orders the members by name and takes
# the archive's own times from SOURCE_DATE_EPOCH.
find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
dpkg-deb --root-owner-group -Zxz --build "$root" "$output" >/dev/null
