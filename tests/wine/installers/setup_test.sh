#!/usr/bin/env bash
# The setup program under Wine, with the runtime's registry value present (so nothing is
# downloaded): a silent install of an older version, then a silent upgrade in place; the files,
# the Start-menu shortcut and the uninstall record are there; the installed program starts and,
# Wine having no runtime, shows the missing-runtime dialog and ends with 101; an install folder given
# with /D= is ignored; a silent uninstall
# leaves nothing of the product behind and the user's web-view data untouched.
# The installed program runs during the upgrade and the uninstall (under Wine it shows its
# missing-runtime dialog and keeps running): interactively the setup program asks the user to
# close it (Cancel ends it with status 3); silent runs close it and go on. A program that does not
# close makes the silent upgrade fail with status 3 after its wait, and the silent uninstaller
# remove nothing.
# Usage: setup_test.sh SETUP OLDER_SETUP STUBBORN_PROGRAM OUTPUT_FOLDER
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/installer_lib.sh"
setup="$1" older="$2" stubborn="$3" out="$4"
[[ -n "${DISPLAY:-}" ]] || fail "no display (run under xvfb-run)"
fresh_prefix "$out"
pretend_webview2_installed
make_data_folder

run_wine "$older" /S || fail "the older setup program failed: $?"
expect_value "$uninstall_key" DisplayVersion 0.0.9

# Interactively the setup program asks the user to close the running program; Cancel ends it with
# status 3 and nothing changed.
start_program '^Error$' "$install_dir/quorvel.exe"
unshare -n timeout --foreground 120 wine "$setup" >/dev/null 2>&1 &
setup_pid=$!
box="$(wait_for_window '^Quorvel Setup$')"
sleep 1
import -window root "$out/close-quorvel-prompt.png"
xdotool key --window "$box" Escape
wait "$setup_pid"
status=$?
[[ $status == 3 ]] || fail "cancelled at the prompt, the setup program ended with $status, expected 3"
expect_value "$uninstall_key" DisplayVersion 0.0.9
kill -0 "$program_pid" 2>/dev/null || fail "the prompt closed the running program itself"
stop_program
echo "Interactive upgrade over the running program: the prompt (screenshot $out/close-quorvel-prompt.png), Cancel, status 3"

# In place of the installed program, one that ignores close requests.
cp "$stubborn" "$install_dir/quorvel.exe"
start_program '^Stubborn$' "$install_dir/quorvel.exe" 60
start=$(now_ms)
unshare -n timeout --foreground 120 wine "$setup" /S
status=$?
echo "Silent upgrade over a program that does not close: status $status after $(seconds_since "$start") s"
[[ $status == 3 ]] || fail "the setup program ended with $status, expected 3"
grep -qF "Quorvel is still running and did not close. Nothing was changed." <<<"$(log_text "$setup_log")" ||
  fail "the log lacks why the setup program failed: $(log_text "$setup_log")"
expect_value "$uninstall_key" DisplayVersion 0.0.9
cmp -s "$install_dir/quorvel.exe" "$stubborn" || fail "the setup program replaced the running program"
stop_program

# The older version's program (the same build) runs while the upgrade installs.
cp "$KESTRAV_QUORVEL_EXE" "$install_dir/quorvel.exe"
start_program '^Error$' "$install_dir/quorvel.exe"
start=$(now_ms)
# The install folder is not a choice: /D= names one that would inherit C:\'s permissions.
run_wine "$setup" /S '/D=C:\Quorvel' || fail "the setup program failed: $?"
echo "Silent install (upgrade from 0.0.9, the program running): $(seconds_since "$start") s"
program_ended_within 1 || fail "the running program was not closed"
[[ ! -e "$WINEPREFIX/drive_c/Quorvel" ]] || fail "the setup program installed into the folder /D= named"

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

# The uninstaller over a program that does not close: it removes nothing and says why. (Its
# status does not reach the caller: uninstall.exe runs a copy of itself from %TEMP% and ends at
# once, as every NSIS uninstaller does.)
rm -f "$setup_log"
cp "$stubborn" "$install_dir/quorvel.exe"
start_program '^Stubborn$' "$install_dir/quorvel.exe" 60
unshare -n timeout --foreground 120 wine "$install_dir/uninstall.exe" /S
for _ in $(seq 1 60); do
  grep -qF "Quorvel is still running and did not close. Nothing was changed." \
    <<<"$(log_text "$setup_log")" && break
  sleep 0.5
done
grep -qF "Quorvel is still running and did not close. Nothing was changed." <<<"$(log_text "$setup_log")" ||
  fail "the uninstaller did not say why it failed: $(log_text "$setup_log")"
stop_program
[[ "$(ls -A "$install_dir" | sort | tr '\n' ' ')" == "quorvel.exe uninstall.exe " ]] ||
  fail "the uninstaller removed files of a program that did not close: $(ls -A "$install_dir")"
expect_value "$uninstall_key" DisplayVersion "$KESTRAV_VERSION"
echo "Silent uninstall over a program that does not close: nothing removed, the log says why"
cp "$KESTRAV_QUORVEL_EXE" "$install_dir/quorvel.exe"

start_program '^Error$' "$install_dir/quorvel.exe"
start=$(now_ms)
run_wine "$install_dir/uninstall.exe" /S || fail "the uninstaller failed: $?"
echo "Silent uninstall (the program running): $(seconds_since "$start") s"
program_ended_within 1 || fail "the running program was not closed"
expect_nothing_installed
expect_data_folder_kept
echo "setup program: upgrade, install, run, uninstall as expected"
