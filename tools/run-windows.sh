#!/usr/bin/env bash
# Runs the Windows product under Wine, rendered by Debian's Chromium through the stand-in
# WebView2 runtime (a test-only runtime; tests/wine/webview). Builds quorvel.exe first, or takes
# the one given. With a display it runs until the window is closed. Without one it runs under
# Xvfb: once the page has loaded it saves what Chromium rendered and the Wine window into the
# build folder, closes the window and exits with the program's status.
# Usage: run-windows.sh [QUORVEL_EXE]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"
build="$root/build/windows"

if [[ "${1:-}" != "--headless" ]]; then
  bash tools/install-deps.sh linux tests windows packaging
  mkdir -p "$build"
  if [[ ! -f "$build/build.ninja" ]]; then
    cmake -D DESTINATION="$build/_deps/webview2" -P cmake/RestoreWebView2.cmake \
      >"$build/webview2-restore.log" 2>&1 ||
      { echo "the WebView2 SDK could not be restored from NuGet ($build/webview2-restore.log)"; exit 1; }
    cmake --preset windows >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
  fi
  if [[ $# -ge 1 ]]; then
    exe="$(realpath "$1")"
    cmake --build --preset windows --target standin_webview2
  else
    cmake --build --preset windows --target quorvel standin_webview2
    exe="$build/src/quorvel.exe"
  fi
  export KESTRAV_WINE_ROOT="$build/run/wine"
  bash tests/wine/make_prefix.sh
  if [[ -z "${DISPLAY:-}" ]]; then
    exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" bash "$0" --headless "$exe"
  fi
else
  exe="$2"
fi

wine_path() { echo "Z:$(realpath -m "$1" | tr / '\\')"; }
source tests/wine/wine_env.sh
run="$build/run"
page_shot="$run/page.png"
window_shot="$run/window.png"
rm -f "$page_shot" "$window_shot" "$run/transcript.jsonl"
export WEBVIEW2_BROWSER_EXECUTABLE_FOLDER="$(wine_path "$build/tests/wine/webview/runtime")"
export KESTRAV_STANDIN_ENGINE=chromium
# The page comes from the network, as the product's would.
export KESTRAV_STANDIN_OFFLINE=0
# The page is painted into the Wine window as well.
export KESTRAV_STANDIN_PAINT=1
export KESTRAV_STANDIN_SCREENSHOT="$(wine_path "$page_shot")"
export KESTRAV_STANDIN_TRANSCRIPT="$(wine_path "$run/transcript.jsonl")"

if [[ "${1:-}" != "--headless" ]]; then
  exec wine "$exe"
fi

errors="$run/stderr.txt"
wine "$exe" 2>"$errors" &
pid=$!
for _ in $(seq 1 600); do
  [[ -s "$page_shot" ]] && break
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid" && status=0 || status=$?
    cat "$errors" >&2
    echo "Quorvel ended before its page loaded (exit status $status)"
    exit "$status"
  fi
  sleep 0.1
done
window="$(xdotool search --onlyvisible --name '^Quorvel$' 2>/dev/null | head -n 1 || true)"
if [[ ! -s "$page_shot" || -z "$window" ]]; then
  kill "$pid" 2>/dev/null || true
  echo "the page did not load within 60 seconds (transcript: $run/transcript.jsonl)" >&2
  exit 1
fi
sleep 1
import -window "$window" "$window_shot"
echo "What Chromium rendered: $page_shot"
echo "The Wine window: $window_shot"
python3 tests/wine/webview/x11_close.py "$window"
wait "$pid" && status=0 || status=$?
echo "Exit status after closing the window: $status"
exit "$status"
