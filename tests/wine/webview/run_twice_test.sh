#!/usr/bin/env bash
# The by-hand run command (tools/run-windows.sh), twice in a row as a user would run it: each run
# must show its page, end with status 0 once its window is closed, and leave no browser of the
# stand-in behind. A browser left holding its profile made the next run end at once with 101.
# Without the network the page is the browser's own error page, which is enough here.
# Usage: run_twice_test.sh QUORVEL_EXE OUT
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
exe="$1" out="$2"
profile="$root/build/windows/run/wine/prefix"
mkdir -p "$out"

fail() {
  echo "FAILED: $*"
  exit 1
}

for run in 1 2; do
  log="$out/run-$run.log"
  start=$SECONDS
  # Headless: the command makes its own display when it has none.
  env -u DISPLAY bash "$root/tools/run-windows.sh" "$exe" >"$log" 2>&1
  status=$?
  [[ $status == 0 ]] || fail "run $run ended with $status: $(tail -n 20 "$log")"
  grep -q "Exit status after closing the window: 0" "$log" || fail "run $run: $(tail -n 20 "$log")"
  left=""
  for _ in $(seq 1 30); do
    left="$(pgrep -af -- "$profile" || true)"
    [[ -z $left ]] && break
    sleep 0.5
  done
  [[ -z $left ]] || fail "run $run left processes behind 15 s after it ended: $left"
  echo "run $run: status 0 in $((SECONDS - start)) s, nothing left running"
done
