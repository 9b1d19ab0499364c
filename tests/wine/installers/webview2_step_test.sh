#!/usr/bin/env bash
# The WebView2 step of both Windows packages under Wine, with the bootstrapper's address on a
# loopback server in the check's own network namespace. A table of cases, each in a fresh prefix:
# the runtime's registry value present or absent; the server serving a stand-in bootstrapper
# signed by the expected signer, unsigned, changed after signing or signed by another name, or
# no server at all; the bootstrapper succeeding or failing. Checked: what was requested, the arguments the
# bootstrapper got (none when it must not run), the package's status, the message in its log, and
# that a failed step installs nothing.
# Usage: webview2_step_test.sh LOOPBACK_SETUP LOOPBACK_MSI BOOTSTRAPPER_STANDIN OUTPUT_FOLDER
# Needs KESTRAV_SIGNING_CHAIN (make_signing_chain.sh's folder).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/installer_lib.sh"
setup="$1" msi="$2" standin="$3" out="$4"
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
rm -rf "$out"
mkdir -p "$out/standins"

# The stand-ins the server may serve.
cp "$standin" "$out/standins/unsigned.exe"
sign_with bootstrapper-signer "$standin" "$out/standins/signed.exe"
sign_with other-signer "$standin" "$out/standins/other.exe"
cp "$out/standins/signed.exe" "$out/standins/tampered.exe"
# One byte of the code, past the headers, changed after signing.
python3 -c 'import sys
with open(sys.argv[1], "r+b") as f:
    f.seek(0x600); b = f.read(1); f.seek(0x600); f.write(bytes([b[0] ^ 0xFF]))' \
  "$out/standins/tampered.exe"

# Runs the package silently with a server on 127.0.0.1:8480 serving FOLDER, logging to LOG; with
# no FOLDER, nothing listens there and the download fails.
run_with_server() {
  local folder="$1" log="$2"
  shift 2
  : >"$log"
  # Wine makes a program's sockets in its wineserver. One still running from an earlier command
  # (winepath) is outside the namespace, and the download would go to the host's loopback, where
  # nothing listens: wait until it has ended, so that the program starts its own inside.
  wineserver -w
  unshare -n bash -c '
    ip link set lo up || exit 90
    if [[ -n "$1" ]]; then
      python3 -m http.server 8480 --bind 127.0.0.1 --directory "$1" >/dev/null 2>"$2" &
      server=$!
      for _ in $(seq 1 100); do
        (echo >/dev/tcp/127.0.0.1/8480) 2>/dev/null && break
        sleep 0.1
      done
    fi
    shift 2
    timeout --foreground 120 wine "$@"
    status=$?
    [[ -n "${server:-}" ]] && kill "$server"
    exit "$status"' bash "$folder" "$log" "$@"
  local status=$?
  wineserver -w
  return $status
}

# case | runtime registered | bootstrapper served | its exit status | succeeds | downloads |
#   arguments it got | the log's message when the package fails
cases=(
  "registered|yes|signed|0|yes|0||"
  "missing|no|signed|0|yes|1|/silent /install|"
  "download-fails|no||0|no|0||could not be downloaded"
  "install-fails|no|signed|1|no|1|/silent /install|could not be installed (exit code 1). Quorvel was not installed."
  "unsigned|no|unsigned|0|no|1||does not carry a valid signature of Kestrav Test Bootstrapper Signer (0x800B0100) and was not run"
  "tampered|no|tampered|0|no|1||does not carry a valid signature of Kestrav Test Bootstrapper Signer (0x80096010) and was not run"
  "other-signer|no|other|0|no|1||is signed by \"Kestrav Test Other Signer\", not by Kestrav Test Bootstrapper Signer, and was not run"
)
for package in setup msi; do
  for row in "${cases[@]}"; do
    IFS='|' read -r name registered served status succeeds downloads arguments message <<<"$row"
    dir="$out/$package/$name"
    start=$(now_ms)
    fresh_prefix "$dir"
    [[ $registered == yes ]] && pretend_webview2_installed
    served_folder=""
    if [[ -n $served ]]; then
      served_folder="$dir/served"
      mkdir -p "$served_folder"
      cp "$out/standins/$served.exe" "$served_folder/bootstrapper.exe"
    fi
    record="$dir/bootstrapper-arguments.txt"
    folder_record="$dir/bootstrapper-folder.txt"
    rm -f "$record" "$folder_record"
    export KESTRAV_BOOTSTRAPPER_RECORD="$(winepath -w "$record" 2>/dev/null)"
    export KESTRAV_BOOTSTRAPPER_FOLDER="$(winepath -w "$folder_record" 2>/dev/null)"
    export KESTRAV_BOOTSTRAPPER_STATUS="$status"

    if [[ $package == setup ]]; then
      log="$setup_log"
      run_with_server "$served_folder" "$dir/server.log" "$setup" /S
    else
      log="$dir/msiexec.log"
      run_with_server "$served_folder" "$dir/server.log" msiexec /i "$(winepath -w "$msi" 2>/dev/null)" \
        /qn /l*v "$(winepath -w "$log" 2>/dev/null)"
    fi
    package_status=$?
    requests=$(grep -c '"GET /bootstrapper.exe ' "$dir/server.log")
    got_arguments="$([[ -f "$record" ]] && tr -d '\r' <"$record")"

    what="$package, $name"
    [[ $requests == "$downloads" ]] || fail "$what: $requests downloads, expected $downloads"
    [[ "$got_arguments" == "$arguments" ]] ||
      fail "$what: the bootstrapper got '$got_arguments', expected '$arguments'"
    # A bootstrapper that ran ran in its own private folder, not in the package's.
    if [[ -n $arguments ]]; then
      got_folder="$([[ -f "$folder_record" ]] && tr -d '\r' <"$folder_record")"
      [[ "$got_folder" == "own folder" ]] ||
        fail "$what: the bootstrapper ran in '$got_folder', not in its own folder"
    fi
    if [[ $succeeds == yes ]]; then
      [[ $package_status == 0 ]] || fail "$what: the package ended with $package_status"
      [[ -f "$install_dir/quorvel.exe" ]] || fail "$what: quorvel.exe was not installed"
    else
      [[ $package_status != 0 ]] || fail "$what: the package reported success"
      expect_nothing_installed
      log_text="$(log_text "$log")"
      grep -qF -- "$message" <<<"$log_text" ||
        fail "$what: the log lacks '$message': $(tail -n 20 <<<"$log_text")"
    fi
    echo "$what: as expected (status $package_status, $(seconds_since "$start") s)"
  done
done
