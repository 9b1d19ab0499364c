#!/usr/bin/env bash
# Runs Quorvel on the X server that tools/run.sh started: waits for its window, lets the page
# settle, saves a screenshot into the build folder, then closes the window the way a window
# manager's close button does and reports the exit status.
# Usage: headless-run.sh EXECUTABLE BUILD_FOLDER
set -euo pipefail
exe="$1"
build="$2"
settle_seconds="${QUORVEL_SETTLE_SECONDS:-3}"

cmake --build --preset linux --target x11_close >/dev/null
close_tool="$build/tools/x11_close"

errors="$build/quorvel-stderr.txt"
"$exe" 2>"$errors" &
pid=$!

window=""
for _ in $(seq 1 300); do
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid" && status=0 || status=$?
    cat "$errors" >&2
    echo "Quorvel ended before showing its window (exit status $status)"
    exit "$status"
  fi
  window="$(xdotool search --onlyvisible --name '^Quorvel$' 2>/dev/null | head -n 1 || true)"
  [[ -n "$window" ]] && break
  sleep 0.1
done
if [[ -z "$window" ]]; then
  kill "$pid"
  echo "no window titled Quorvel appeared within 30 seconds" >&2
  exit 1
fi

sleep "$settle_seconds"
screenshot="$build/quorvel-screenshot.png"
import -window "$window" "$screenshot"
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "Screenshot: $screenshot"
echo "Client area: ${WIDTH} x ${HEIGHT}"

"$close_tool" "$window"
wait "$pid" && status=0 || status=$?
echo "Exit status after closing the window: $status"
if [[ -s "$errors" ]]; then
  echo "Standard error of Quorvel ($errors):"
  cat "$errors"
fi
exit "$status"
