#!/usr/bin/env bash
# The setup program's WebView2 step under Wine, with the bootstrapper's address on a loopback
# server in the check's own network namespace. A table of cases, each in a fresh prefix: the
# runtime's registry value present or absent, the server serving a stand-in bootstrapper or
# nothing, the bootstrapper succeeding or failing. Checked: what was requested, the arguments the
# bootstrapper got, the setup program's status, and that a failed step installs nothing.
# Usage: webview2_step_test.sh LOOPBACK_SETUP BOOTSTRAPPER_STANDIN OUTPUT_FOLDER
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/installer_lib.sh"
setup="$1" standin="$2" out="$3"
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY

# Runs the setup program silently with a server on 127.0.0.1:8480 serving FOLDER, logging to LOG.
run_with_server() {
  local folder="$1" log="$2"
  unshare -n bash -c '
    ip link set lo up || exit 90
    python3 -m http.server 8480 --bind 127.0.0.1 --directory "$1" >/dev/null 2>"$2" &
    server=$!
    for _ in $(seq 1 100); do
      (echo >/dev/tcp/127.0.0.1/8480) 2>/dev/null && break
      sleep 0.1
    done
    timeout --foreground 120 wine "$3" /S
    status=$?
    kill "$server"
    exit "$status"' bash "$folder" "$log" "$setup"
  local status=$?
  wineserver -w
  return $status
}

# case | runtime registered | bootstrapper served | its exit status | setup succeeds | downloads | arguments
cases=(
  "registered|yes|yes|0|yes|0|"
  "missing|no|yes|0|yes|1|/silent /install"
  "download-fails|no|no|0|no|1|"
  "install-fails|no|yes|1|no|1|/silent /install"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name registered served status succeeds downloads arguments <<<"$row"
  dir="$out/$name"
  fresh_prefix "$dir"
  [[ $registered == yes ]] && pretend_webview2_installed
  mkdir -p "$dir/served"
  [[ $served == yes ]] && cp "$standin" "$dir/served/bootstrapper.exe"
  record="$dir/bootstrapper-arguments.txt"
  rm -f "$record"
  export KESTRAV_BOOTSTRAPPER_RECORD="$(winepath -w "$record" 2>/dev/null)"
  export KESTRAV_BOOTSTRAPPER_STATUS="$status"

  run_with_server "$dir/served" "$dir/server.log"
  setup_status=$?
  requests=$(grep -c '"GET /bootstrapper.exe ' "$dir/server.log")
  got_arguments="$([[ -f "$record" ]] && tr -d '\r' <"$record")"

  [[ $requests == "$downloads" ]] || fail "$name: $requests downloads, expected $downloads"
  [[ "$got_arguments" == "$arguments" ]] ||
    fail "$name: the bootstrapper got '$got_arguments', expected '$arguments'"
  if [[ $succeeds == yes ]]; then
    [[ $setup_status == 0 ]] || fail "$name: the setup program ended with $setup_status"
    [[ -f "$install_dir/quorvel.exe" ]] || fail "$name: quorvel.exe was not installed"
  else
    [[ $setup_status != 0 ]] || fail "$name: the setup program reported success"
    expect_nothing_installed
  fi
  echo "$name: as expected (setup status $setup_status)"
done
