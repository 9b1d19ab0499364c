# Sourced by the installer checks: a copy of the checks' Wine prefix for each check, and readers
# of what an install leaves behind. Needs KESTRAV_WINE_BASE (the checks' Wine root),
# KESTRAV_QUORVEL_EXE, KESTRAV_IDENTIFIER and KESTRAV_VERSION.
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
wine_checks="$(dirname "$here")"

fail() {
  echo "FAILED: $*"
  exit 1
}

# A prefix of the check's own, copied from the fixture's, so nothing one check installs is seen
# by another. A copy is 0.7 GB, and the checks make dozens: the one before is removed when the next
# is made (a failed case exits first, so its prefix stays to be looked at), and the last one when
# the check passes.
current_prefix_root=""
remove_current_prefix() {
  [[ -n $current_prefix_root ]] || return 0
  wineserver -k 2>/dev/null || true
  rm -rf "$current_prefix_root"
  current_prefix_root=""
}
trap '[[ $? == 0 ]] && remove_current_prefix' EXIT
fresh_prefix() {
  remove_current_prefix
  local root="$1/wine"
  rm -rf "$root"
  current_prefix_root="$root"
  mkdir -p "$root"
  cp -a "$KESTRAV_WINE_BASE/home" "$KESTRAV_WINE_BASE/prefix" "$root/"
  export KESTRAV_WINE_ROOT="$root"
  source "$wine_checks/wine_env.sh"
  local user
  user="$(id -un)"
  local_app_data="$WINEPREFIX/drive_c/users/$user/AppData/Local"
  install_dir="$local_app_data/Programs/Quorvel"
  shortcut="$WINEPREFIX/drive_c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Quorvel.lnk"
  data_folder="$local_app_data/$KESTRAV_IDENTIFIER"
  # Where a silent setup program or uninstaller writes why it failed: %TEMP%, which Wine puts
  # in the user's folder.
  setup_log="$WINEPREFIX/drive_c/users/$user/Temp/Quorvel Setup.log"
  uninstall_key="HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$KESTRAV_IDENTIFIER"
}

# Runs a Windows program off the network and waits until every process it started has ended.
run_wine() {
  unshare -n timeout --foreground 120 wine "$@"
  local status=$?
  wineserver -w
  return $status
}

# The value of a registry value as `reg query` prints it, or nothing when it is absent.
reg_value() {
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    awk -v name="$2" '$1 == name { sub(/^[ \t]*[^ \t]+[ \t]+[^ \t]+[ \t]+/, ""); print; exit }'
}

reg_key_exists() {
  wine reg query "$1" >/dev/null 2>&1
}

expect_value() {
  local actual
  actual="$(reg_value "$1" "$2")"
  [[ "$actual" == "$3" ]] || fail "$1 $2 is '$actual', expected '$3'"
}

# The WebView2 runtime's per-user "pv" value, which the setup program takes for an installed runtime.
webview2_key='HKCU\Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
pretend_webview2_installed() {
  wine reg add "$webview2_key" /v pv /t REG_SZ /d 143.0.3650.58 /f >/dev/null ||
    fail "cannot write the runtime's registry value"
}

# The user's web-view data, which no uninstall may touch.
make_data_folder() {
  mkdir -p "$data_folder/EBWebView"
  echo "the user's profile" >"$data_folder/EBWebView/Local State"
}

expect_data_folder_kept() {
  [[ "$(cat "$data_folder/EBWebView/Local State" 2>/dev/null)" == "the user's profile" ]] ||
    fail "the web-view data folder $data_folder was touched"
}

expect_nothing_installed() {
  [[ ! -e "$install_dir" ]] || fail "$install_dir remains: $(ls -A "$install_dir")"
  [[ ! -e "$shortcut" ]] || fail "the Start-menu shortcut remains"
  if reg_key_exists "$uninstall_key"; then
    fail "the uninstall record remains"
  fi
}

# The installed program on a machine without the runtime: the missing-runtime dialog, exit 101.
expect_installed_program_runs() {
  cmp -s "$install_dir/quorvel.exe" "$KESTRAV_QUORVEL_EXE" ||
    fail "the installed quorvel.exe differs from the build's"
  bash "$wine_checks/missing_runtime_test.sh" "$install_dir/quorvel.exe" "$1" ||
    fail "the installed program did not end as expected"
}

seconds_since() {
  echo "$(($(date +%s%N) / 1000000 - $1))" | awk '{ printf "%.1f", $1 / 1000 }'
}
now_ms() {
  echo "$(($(date +%s%N) / 1000000))"
}

# Starts a Windows program in the background and waits until a window whose title matches
# TITLE_PATTERN shows; sets program_pid. Under Wine the installed quorvel.exe shows its
# missing-runtime dialog ("Error") and keeps running until it is closed.
start_program() {
  local title="$1"
  shift
  local output
  output="$(mktemp)"
  wine "$@" >"$output" 2>&1 &
  program_pid=$!
  for _ in $(seq 1 120); do
    [[ -n "$(xdotool search --name "$title" 2>/dev/null)" ]] && return 0
    if ! kill -0 "$program_pid" 2>/dev/null; then
      local status=0
      wait "$program_pid" || status=$?
      fail "$* ended before showing a window, exit status $status: $(tail -c 2000 "$output")"
    fi
    sleep 0.5
  done
  fail "$* showed no window titled $title"
}

# Prints the id of a window whose title matches TITLE_PATTERN once one shows (at most 60 s).
wait_for_window() {
  local window
  for _ in $(seq 1 120); do
    window="$(xdotool search --name "$1" 2>/dev/null | head -n 1)"
    [[ -n "$window" ]] && { echo "$window"; return 0; }
    sleep 0.5
  done
  fail "no window titled $1 showed"
}

# Whether the program started by start_program has ended, waiting at most SECONDS.
program_ended_within() {
  for _ in $(seq 1 $(($1 * 2))); do
    kill -0 "$program_pid" 2>/dev/null || return 0
    sleep 0.5
  done
  return 1
}

# Ends the program started by start_program (the Linux process is the Windows one).
stop_program() {
  kill "$program_pid" 2>/dev/null
  wait "$program_pid" 2>/dev/null
  wineserver -w
}

# A certificate chain made by the build for these checks (make_signing_chain.sh). Signs FILE
# into OUTPUT with the key of NAME (bootstrapper-signer, other-signer, publisher).
sign_with() {
  osslsigncode sign -certs "$KESTRAV_SIGNING_CHAIN/$1.chain.pem" -key "$KESTRAV_SIGNING_CHAIN/$1.key" \
    -h sha256 -in "$2" -out "$3" >/dev/null || fail "cannot sign $2 with $1's certificate"
}

# A log's text whatever its encoding (Windows Installer may write UTF-16).
log_text() {
  if [[ "$(head -c 2 "$1" 2>/dev/null | od -An -tx1 | tr -d ' ')" == fffe ]]; then
    iconv -f UTF-16 -t UTF-8 "$1" | tr -d '\r'
  else
    tr -d '\r' <"$1" 2>/dev/null
  fi
}
