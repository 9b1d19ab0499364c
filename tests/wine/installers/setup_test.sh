#!/usr/bin/env bash
# The setup program under Wine, with the runtime's registry value present (so nothing is
# downloaded): a silent install of an older version, then a silent upgrade in place; the files,
# the Start-menu shortcut and the uninstall record are there; the installed program starts and,
# Wine having no runtime, shows the missing-runtime dialog and ends with 101; a silent uninstall
# leaves nothing of the product behind and the user's web-view data untouched.
# Usage: setup_test.sh SETUP OLDER_SETUP OUTPUT_FOLDER
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/installer_lib.sh"
setup="$1" older="$2" out="$3"
[[ -n "${DISPLAY:-}" ]] || fail "no display (run under xvfb-run)"
fresh_prefix "$out"
pretend_webview2_installed
make_data_folder

run_wine "$older" /S || fail "the older setup program failed: $?"
expect_value "$uninstall_key" DisplayVersion 0.0.9

start=$(now_ms)
run_wine "$setup" /S || fail "the setup program failed: $?"
echo "Silent install (upgrade from 0.0.9): $(seconds_since "$start") s"

[[ -f "$install_dir/uninstall.exe" ]] || fail "no uninstaller in $install_dir"
[[ "$(ls -A "$install_dir" | sort | tr '\n' ' ')" == "quorvel.exe uninstall.exe " ]] ||
  fail "unexpected files in $install_dir: $(ls -A "$install_dir")"
[[ -f "$shortcut" ]] || fail "no Start-menu shortcut"
dir="$(winepath -w "$install_dir" 2>/dev/null)"
expect_value "$uninstall_key" DisplayName Quorvel
expect_value "$uninstall_key" DisplayVersion "$KESTRAV_VERSION"
expect_value "$uninstall_key" Publisher "Quorvel Team"
expect_value "$uninstall_key" DisplayIcon "$dir\\quorvel.exe,0"
expect_value "$uninstall_key" InstallLocation "$dir"
expect_value "$uninstall_key" UninstallString "\"$dir\\uninstall.exe\""
expect_value "$uninstall_key" QuietUninstallString "\"$dir\\uninstall.exe\" /S"
expect_value "$uninstall_key" NoModify 0x1
expect_value "$uninstall_key" NoRepair 0x1
size_kb=$((($(du -sk --apparent-size "$install_dir" | cut -f1))))
estimated=$(($(reg_value "$uninstall_key" EstimatedSize)))
((estimated > 0 && estimated <= size_kb + 8 && estimated >= size_kb - 64)) ||
  fail "EstimatedSize $estimated KB, the folder holds $size_kb KB"

expect_installed_program_runs "$out/run"

start=$(now_ms)
run_wine "$install_dir/uninstall.exe" /S || fail "the uninstaller failed: $?"
echo "Silent uninstall: $(seconds_since "$start") s"
expect_nothing_installed
expect_data_folder_kept
echo "setup program: upgrade, install, run, uninstall as expected"
