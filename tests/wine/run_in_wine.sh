#!/usr/bin/env bash
# Runs a Windows program in the checks' Wine, off the network, and passes its exit status on.
# The network namespace has its own loopback interface, up, so that the program can reach what
# it starts itself on 127.0.0.1 (the stand-in runtime's browser) and nothing else.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine_env.sh"
# Wine from an earlier check goes first. Its desktop process closes the desktop about a second
# after that check's program ended; a program started in that moment is given the desktop window
# that is going away, and its CreateWindowEx fails with ERROR_INVALID_WINDOW_HANDLE. Its server
# and helpers also live in that check's network namespace. The checks sharing this prefix hold
# the lock wine_display, so none of them is running here.
{ wineserver -k && wineserver -w; } 2>/dev/null || true
exec unshare -n bash -c 'ip link set lo up && exec "$@"' run_in_wine \
  timeout --foreground "${KESTRAV_WINE_TIMEOUT:-120}" wine "$@"
