#!/usr/bin/env bash
# Builds everything and runs every test: unit, integration, end-to-end (under Xvfb),
# the fuzz targets for a short bounded time, and the Windows checks.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash tools/install-deps.sh linux packaging

cmake --preset linux >/dev/null
cmake --build --preset linux
ctest --preset linux

if [[ -f fuzz/CMakeLists.txt ]]; then
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz
  ctest --preset fuzz
fi

if [[ -f tools/test-windows.sh ]]; then
  bash tools/test-windows.sh
fi
