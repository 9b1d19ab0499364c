#!/usr/bin/env bash
# The Windows Installer package under Wine, with the runtime's registry value present (so nothing
# is downloaded): `msiexec /i ... /qn` of an older version, then of this
# one, which replaces it (one product entry, this version); the files, the Start-menu shortcut and
# the uninstall entry are there; the installed program starts and, Wine having no runtime, shows
# the missing-runtime dialog and ends with 101; an install folder given on the command line is
# ignored; `msiexec /x ... /qn` leaves nothing of the product
# behind and the user's web-view data untouched.
# The installed program runs during the upgrade and the removal (under Wine it shows its
# missing-runtime dialog and keeps running): the package closes it and goes on. A program that
# does not close makes the upgrade fail (1603) after the package's wait, changing nothing.
# Usage: msi_test.sh MSI OLDER_MSI STUBBORN_PROGRAM OUTPUT_FOLDER
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/installer_lib.sh"
msi="$1" older="$2" stubborn="$3" out="$4"
[[ -n "${DISPLAY:-}" ]] || fail "no display (run under xvfb-run)"
fresh_prefix "$out"
pretend_webview2_installed
make_data_folder

# Windows Installer keeps the uninstall entry under the product code, which changes with every
# package; Wine writes per-user products' entries into the machine's hive. Prints the keys whose
# DisplayName is the product's.
product_entries() {
  local hive
  for hive in HKLM HKCU; do
    wine reg query "$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall" /s 2>/dev/null |
      tr -d '\r' | awk '/^HKEY_/ { key = $0 } $1 == "DisplayName" && $3 == "Quorvel" { print key }'
  done
}

run_wine msiexec /i "$(winepath -w "$older")" /qn || fail "installing the older package failed: $?"

# In place of the installed program, one that ignores close requests.
cp "$stubborn" "$install_dir/quorvel.exe"
start_program '^Stubborn$' "$install_dir/quorvel.exe" 60
start=$(now_ms)
unshare -n timeout --foreground 120 wine msiexec /i "$(winepath -w "$msi")" /qn \
  /l*v "$(winepath -w "$out/stubborn.log")"
status=$?
echo "Silent upgrade over a program that does not close: status $status after $(seconds_since "$start") s"
# 1603, the installation failed; a Linux shell sees its low byte.
[[ $status == $((1603 & 255)) ]] || fail "msiexec ended with $status, expected 1603"
grep -qF "Quorvel is still running and did not close. Nothing was changed." \
  <<<"$(log_text "$out/stubborn.log")" || fail "the log lacks why the installation failed"
cmp -s "$install_dir/quorvel.exe" "$stubborn" || fail "the package replaced the running program"
expect_value "$(product_entries)" DisplayVersion 0.0.9
stop_program

# The older version's program (the same build) runs while the upgrade installs.
cp "$KESTRAV_QUORVEL_EXE" "$install_dir/quorvel.exe"
start_program '^Error$' "$install_dir/quorvel.exe"
start=$(now_ms)
# The install folder is not a choice: a folder given on the command line, which would inherit
# C:\'s permissions, is ignored.
run_wine msiexec /i "$(winepath -w "$msi")" /qn 'INSTALLDIR=C:\Quorvel' 'InstallFolder=C:\Quorvel' ||
  fail "installing the package failed: $?"
echo "Silent install (upgrade from 0.0.9, the program running): $(seconds_since "$start") s"
program_ended_within 1 || fail "the running program was not closed"
[[ ! -e "$WINEPREFIX/drive_c/Quorvel" ]] || fail "the package installed into the folder the command line named"

entries="$(product_entries)"
[[ $(wc -l <<<"$entries") == 1 && -n "$entries" ]] || fail "product entries: '$entries'"
expect_value "$entries" DisplayVersion "$KESTRAV_VERSION"
expect_value "$entries" Publisher "Quorvel Team"
expect_value "$entries" NoModify 0x1
expect_value "$entries" NoRepair 0x1
[[ "$(ls -A "$install_dir")" == "quorvel.exe" ]] ||
  fail "unexpected files in $install_dir: $(ls -A "$install_dir")"
[[ -f "$shortcut" ]] || fail "no Start-menu shortcut"

expect_installed_program_runs "$out/run"

start_program '^Error$' "$install_dir/quorvel.exe"
start=$(now_ms)
run_wine msiexec /x "$(winepath -w "$msi")" /qn || fail "removing the package failed: $?"
echo "Silent uninstall (the program running): $(seconds_since "$start") s"
program_ended_within 1 || fail "the running program was not closed"
[[ -z "$(product_entries)" ]] || fail "the product entry remains"
if reg_key_exists 'HKCU\Software\Quorvel Team'; then
  fail "the package's registry key remains"
fi
expect_nothing_installed
expect_data_folder_kept
echo "Windows Installer package: upgrade, install, run, uninstall as expected"
