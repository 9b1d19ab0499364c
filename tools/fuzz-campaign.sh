#!/usr/bin/env bash
# A long fuzzing campaign, outside CI: each target runs until it has executed RUNS inputs
# (default ten million), one after the other, starting from its seed corpus. For speed the
# targets are built with UBSan only (build/fuzz-campaign); each corpus the campaign grew is then
# replayed by the CI build of the targets (build/fuzz, ASan + UBSan), so that every input that
# reached new code also runs under ASan. Corpora, logs and any failing input stay in
# build/fuzz-campaign/work/. Prints one line per target: executions, seconds, executions per
# second and the outcome.
#
#   bash tools/fuzz-campaign.sh [RUNS] [TARGET...]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
runs="${1:-10000000}"
shift || true

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null
cmake --preset fuzz -B build/fuzz-campaign -DKESTRAV_FUZZ_SANITIZERS=undefined >/dev/null
cmake --build build/fuzz-campaign --target fuzz_all >/dev/null
work="build/fuzz-campaign/work"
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
  log="$work/$target.log"
  mkdir -p "$corpus"
  started=$(date +%s)
  outcome=ok
  # The timeout is wall-clock time: generous, so that a campaign sharing a busy machine reports
  # only inputs that really hang.
  if ! "build/fuzz-campaign/fuzz/$target" -runs="$runs" -timeout=60 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$work/$target-" "$corpus" \
      $(test -d "$seeds" && echo "$seeds") >"$log" 2>&1; then
    outcome="FAILED (see $log)"
    status=1
  elif ! "build/fuzz/fuzz/$target" -runs=0 -timeout=60 -rss_limit_mb=2048 \
      -artifact_prefix="$work/$target-asan-" "$corpus" >"$work/$target-asan.log" 2>&1; then
    outcome="FAILED under ASan (see $work/$target-asan.log)"
    status=1
  else
    outcome="ok, $(find "$corpus" -type f | wc -l) corpus inputs replayed under ASan"
  fi
  seconds=$(($(date +%s) - started))
  executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  printf '%-26s %12s %8s %9s  %s\n' "$target" "${executed:-?}" "$seconds" \
    "$(( ${executed:-0} / (seconds > 0 ? seconds : 1) ))" "$outcome"
done
exit "$status"
