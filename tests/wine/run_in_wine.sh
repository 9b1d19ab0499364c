#!/usr/bin/env bash
# Runs a Windows program in the checks' Wine, off the network, and passes its exit status on.
# The network namespace has its own loopback interface, up, so that the program can reach what
# it starts itself on 127.0.0.1 (the stand-in runtime's browser) and nothing else.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine_env.sh"
exec unshare -n bash -c 'ip link set lo up && exec "$@"' run_in_wine \
  timeout --foreground "${KESTRAV_WINE_TIMEOUT:-120}" wine "$@"
