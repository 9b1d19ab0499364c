#!/usr/bin/env bash
# Builds Quorvel and runs it. Without a display it runs under Xvfb, saves a screenshot of the
# window into the build folder and closes the window again.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash tools/install-deps.sh linux
# Only the program: the tests, benchmarks and packages need what the test command installs. The
# preset turns them on again for the test command in the same build folder.
cmake --preset linux -D KESTRAV_TESTS=OFF -D KESTRAV_BENCH=OFF -D KESTRAV_PACKAGES=OFF >/dev/null
cmake --build --preset linux --target quorvel
exe="$PWD/build/linux/src/quorvel"

export NO_AT_BRIDGE=1
export XDG_CACHE_HOME="${XDG_CACHE_HOME:-$PWD/build/linux/cache}"
mkdir -p "$XDG_CACHE_HOME"

if [[ -n "${DISPLAY:-}" ]]; then
  exec "$exe"
fi
exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" bash tools/headless-run.sh "$exe" "$PWD/build/linux"
