#!/usr/bin/env bash
# quorvel.exe on a machine without the WebView2 runtime: the missing-runtime dialog appears
# (a screenshot of it is kept); its link opens the download page in the browser (Wine hands it to
# xdg-open, replaced here by a recorder) and leaves the dialog open; Enter on OK closes it, and
# the program ends with status 101 and its start-up failure on standard error, leaving no window
# behind.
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

# The browser Wine starts for a link: records the address instead.
mkdir -p "$out/bin"
rm -f "$out/opened.txt"
printf '#!/bin/sh\necho "$@" >> "%s/opened.txt"\n' "$out" >"$out/bin/xdg-open"
chmod +x "$out/bin/xdg-open"
PATH="$out/bin:$PATH" bash "$here/run_in_wine.sh" "$exe" >"$out/stdout.txt" 2>"$out/stderr.txt" &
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

key() { xdotool key --window "$dialog" "$1" 2>/dev/null; sleep 0.5; }

# Tab moves from OK to the link; Enter follows it.
key Tab
key Return
page="https://developer.microsoft.com/en-us/microsoft-edge/webview2"
for _ in $(seq 1 20); do
  grep -qxF "$page" "$out/opened.txt" 2>/dev/null && break
  sleep 0.5
done
grep -qxF "$page" "$out/opened.txt" 2>/dev/null ||
  fail "the link did not open $page: $(cat "$out/opened.txt" 2>/dev/null)"
[[ -n "$(xdotool search --name '^Error$' 2>/dev/null)" ]] || fail "the link closed the dialog"

# Back to OK, and Enter.
key Tab
key Return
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
echo "missing-runtime dialog, its link, Enter, exit status 101: as expected"
