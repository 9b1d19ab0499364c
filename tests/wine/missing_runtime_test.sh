#!/usr/bin/env bash
# quorvel.exe on a machine without the WebView2 runtime: the missing-runtime dialog appears
# (a screenshot of it is kept), Enter closes it, and the program ends with status 101 and its
# start-up failure on standard error, leaving no window behind.
# Usage: missing_runtime_test.sh QUORVEL_EXE OUTPUT_FOLDER
set -uo pipefail
here="$(dirname "${BASH_SOURCE[0]}")"
exe="$1"
out="$2"
mkdir -p "$out"
fail() {
  echo "FAILED: $*"
  [[ -n "${pid:-}" ]] && kill "$pid" 2>/dev/null
  exit 1
}
[[ -n "${DISPLAY:-}" ]] || fail "no display (run under xvfb-run)"

bash "$here/run_in_wine.sh" "$exe" >"$out/stdout.txt" 2>"$out/stderr.txt" &
pid=$!

dialog=""
for _ in $(seq 1 120); do
  dialog="$(xdotool search --name '^Error$' 2>/dev/null | head -n 1)"
  [[ -n "$dialog" ]] && break
  kill -0 "$pid" 2>/dev/null || fail "quorvel.exe ended before showing the dialog: $(cat "$out/stderr.txt")"
  sleep 0.5
done
[[ -n "$dialog" ]] || fail "no window titled \"Error\" appeared"
sleep 1  # let the dialog paint before the screenshot
import -window root "$out/missing-runtime-dialog.png" || fail "no screenshot"
echo "Screenshot: $out/missing-runtime-dialog.png"

xdotool key --window "$dialog" Return
for _ in $(seq 1 60); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.5
done
kill -0 "$pid" 2>/dev/null && fail "quorvel.exe still runs after Enter"
wait "$pid"
status=$?
unset pid

[[ $status -eq 101 ]] || fail "exit status $status, expected 101"
grep -qF "Failed to setup app: Could not find the webview runtime, make sure it is installed" \
  "$out/stderr.txt" || fail "standard error lacks the start-up failure: $(cat "$out/stderr.txt")"
left="$(xdotool search --name '^(Quorvel|Error)$' 2>/dev/null || true)"
[[ -z "$left" ]] || fail "windows remain: $left"
echo "missing-runtime dialog, Enter, exit status 101: as expected"
