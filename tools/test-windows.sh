#!/usr/bin/env bash
# Cross-builds the Windows product with mingw-w64 and runs its checks (CTest label `wine`) under
# Wine and Xvfb. Without the dotnet CLI or a reachable NuGet registry the WebView2 SDK cannot be
# restored: then this says so in one line and skips the Windows part, except under CI=true,
# where that is a failure.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash tools/install-deps.sh linux tests windows packaging

skip_windows() {
  echo "Skipping the Windows build and its checks: $1"
  [[ "${CI:-}" == "true" ]] && exit 1
  exit 0
}
command -v dotnet >/dev/null ||
  skip_windows "the dotnet CLI is not installed (it restores the WebView2 SDK from NuGet)"
mkdir -p build/windows
cmake -D DESTINATION=build/windows/_deps/webview2 -P cmake/RestoreWebView2.cmake \
  >build/windows/webview2-restore.log 2>&1 ||
  skip_windows "the WebView2 SDK could not be restored from NuGet (build/windows/webview2-restore.log)"

start=$SECONDS
cmake --preset windows >build/windows/configure.log 2>&1 || { cat build/windows/configure.log; exit 1; }
cmake --build --preset windows
build_seconds=$((SECONDS - start))

# A check that fails is run once more: Wine and Xvfb, under a loaded machine, now and then lose
# a window or a key press that a second run does not (docs/testing.md). A real fault fails both
# runs; each first failure stays in the output, and the checks that needed the second run are
# named at the end.
start=$SECONDS
log=build/windows/wine-checks.log
status=0
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" ctest --preset windows --repeat until-pass:2 |
  tee "$log" || status=$?
echo "Windows cross build: ${build_seconds} s; Wine checks: $((SECONDS - start)) s"
retried="$(awk '/\*\*\*Failed/ { failed[$4] = 1 } / Passed / && ($3 in failed) { print $3 }' "$log")"
[[ -z $retried ]] || echo "Wine checks that passed only when run again:" $retried
exit $status
