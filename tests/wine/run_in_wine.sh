#!/usr/bin/env bash
# Runs a Windows program in the checks' Wine, off the network, and passes its exit status on.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine_env.sh"
exec unshare -n timeout --foreground "${KESTRAV_WINE_TIMEOUT:-120}" wine "$@"
