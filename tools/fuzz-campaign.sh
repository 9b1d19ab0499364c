#!/usr/bin/env bash
# A long fuzzing campaign, outside CI: each target runs until it has executed RUNS inputs
# (default ten million), one after the other, starting from its seed corpus. The corpora grown
# here, the logs and any crashing input stay in build/fuzz/campaign/. Prints one line per target:
# executions, seconds, executions per second and the outcome.
#
#   bash tools/fuzz-campaign.sh [RUNS] [TARGET...]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
runs="${1:-10000000}"
shift || true

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null
work="build/fuzz/campaign"
mkdir -p "$work"

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  mapfile -t targets < <(sed -n 's/^kestrav_add_fuzz(NAME \([a-z_]*\).*/\1/p' fuzz/CMakeLists.txt)
fi

status=0
printf '%-26s %12s %8s %9s  %s\n' target executions seconds 'exec/s' outcome
for target in "${targets[@]}"; do
  corpus="$work/$target-corpus"
  seeds="fuzz/seeds/$target"
  mkdir -p "$corpus"
  started=$(date +%s)
  outcome=ok
  # The timeout is wall-clock time: generous, so that a campaign sharing a busy machine reports
  # only inputs that really hang.
  if ! "build/fuzz/fuzz/$target" -runs="$runs" -timeout=60 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$work/$target-" "$corpus" \
      $(test -d "$seeds" && echo "$seeds") >"$work/$target.log" 2>&1; then
    outcome="FAILED (see $work/$target.log)"
    status=1
  fi
  seconds=$(($(date +%s) - started))
  executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target.log")
  printf '%-26s %12s %8s %9s  %s\n' "$target" "${executed:-?}" "$seconds" \
    "$(( ${executed:-0} / (seconds > 0 ? seconds : 1) ))" "$outcome"
done
exit "$status"
