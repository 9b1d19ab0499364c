#!/usr/bin/env bash
# Builds everything and runs every test: unit, integration, end-to-end (under Xvfb), the unit
# and integration suites again under the sanitizers, the fuzz targets for a short bounded time,
# and the Windows checks.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash tools/install-deps.sh linux tests packaging

cmake --preset linux >/dev/null
cmake --build --preset linux
ctest --preset linux

# The unit and integration suites under ASan + UBSan, the threaded tests under TSan. Each
# sanitizer build holds only the test executables its run needs, and CTest knows only the cases
# of executables that were built. Any report fails the case.
cmake --preset linux-asan >/dev/null
cmake --build --preset linux-asan --target all_unit_tests all_integration_tests \
  e2e_host e2e_bridge_host x11_close x11_selection
ctest --preset linux-asan -L 'unit|integration'
# The real engine under the sanitizers: closing the window with large texts and replies queued.
ctest --preset linux-asan -R '^e2e_close-queued$'
# And a document lost with an answer owed, lost too often, and hung, with their dialogs.
ctest --preset linux-asan -R '^e2e_(killed-waiting|killed-too-often|hung)$'
# And the window closed while the print dialog and a permission prompt are open.
ctest --preset linux-asan -R '^e2e_(print|permission-close)$'
cmake --preset linux-tsan >/dev/null
cmake --build --preset linux-tsan --target all_threaded_tests
ctest --preset linux-tsan -L 'unit|integration'

if [[ -f fuzz/CMakeLists.txt ]]; then
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz
  ctest --preset fuzz
fi

if [[ -f tools/test-windows.sh ]]; then
  bash tools/test-windows.sh
fi
