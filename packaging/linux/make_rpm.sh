#!/usr/bin/env bash
# Makes the RPM package with rpmbuild: the files both Linux packages install (stage_files.sh) and
# the copyright file as the package's licence, under the definition SPEC; signed when the
# environment names a key (sign_rpm.sh).
# Usage: make_rpm.sh PROGRAM META_FOLDER LOGO PACKAGE APP_ID SPEC WORK_FOLDER OUTPUT.rpm SIZE...
set -euo pipefail
program="$1" meta="$2" logo="$3" package="$4" app_id="$5" spec="$6" work="$7" output="$8"
shift 8
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
umask 022
: "${SOURCE_DATE_EPOCH:?make_rpm.sh needs SOURCE_DATE_EPOCH, the build time and the time of every file it packs}"

rm -rf "$work"
root="$work/root"
bash "$here/stage_files.sh" "$program" "$meta" "$logo" "$package" "$app_id" "$root" "$@"
install -D -m 0644 "$meta/copyright" "$root/usr/share/licenses/$package/copyright"

# rpmbuild's own folders under the work folder; the package made for this machine's architecture.
# Its build time and its files' times are the commit's, and its build host a fixed name.
rpmbuild -bb --quiet --define "_topdir $work/rpmbuild" --define "staging $root" \
  --define "_build_id_links none" --define "use_source_date_epoch_as_buildtime 1" \
  --define "clamp_mtime_to_source_date_epoch 1" --define "_buildhost reproducible" \
  "$spec" >"$work/rpmbuild.log" 2>&1 || {
  cat "$work/rpmbuild.log" >&2
  exit 1
}
made=("$work"/rpmbuild/RPMS/*/*.rpm)
[[ ${#made[@]} == 1 ]] || { echo "make_rpm.sh: rpmbuild made ${#made[@]} packages" >&2; exit 1; }
cp "${made[0]}" "$output"
bash "$here/sign_rpm.sh" "$output"
