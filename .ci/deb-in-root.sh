#!/usr/bin/env bash
# Inside a fresh Debian 12 root: installs the Debian package with apt (its dependencies from
# Debian alone), starts quorvel on an X server, closes its window as a window manager's close
# button does and expects exit 0, then removes the package and expects none of its files left.
# Usage: deb-in-root.sh PACKAGE.deb   (x11_close on PATH)
set -euo pipefail
deb="$1"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "$deb" >/dev/null
# The check's own tools: an X server, and xdotool to find the window.
apt-get install -y -qq --no-install-recommends xvfb xdotool >/dev/null
files="$(mktemp)"
dpkg-query -L quorvel | sort >"$files"

Xvfb :57 -screen 0 1920x1080x24 -nolisten tcp 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
export DISPLAY=:57 NO_AT_BRIDGE=1 XDG_CACHE_HOME=/root/.cache
errors="$(mktemp)"
quorvel 2>"$errors" &
pid=$!
window=""
for _ in $(seq 1 300); do
  if ! kill -0 "$pid" 2>/dev/null; then
    cat "$errors" >&2
    echo "FAIL: quorvel ended before its window showed" >&2
    exit 1
  fi
  window="$(xdotool search --onlyvisible --name '^Quorvel$' 2>/dev/null | head -n 1 || true)"
  [[ -n "$window" ]] && break
  sleep 0.1
done
[[ -n "$window" ]] || { kill "$pid"; echo "FAIL: no window titled Quorvel within 30 s" >&2; exit 1; }
sleep 2
x11_close "$window"
wait "$pid" && status=0 || status=$?
echo "quorvel from the package: window closed, exit status $status"
((status == 0)) || { cat "$errors" >&2; exit 1; }

apt-get remove -y -qq quorvel >/dev/null
left=()
while read -r path; do
  [[ -e "$path" && ! -d "$path" ]] && left+=("$path")
done <"$files"
((${#left[@]} == 0)) || { echo "FAIL: apt-get remove left files of the package: ${left[*]}" >&2; exit 1; }
echo "apt-get remove left no file of the package"
