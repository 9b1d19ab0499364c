#!/usr/bin/env bash
# A newcomer's machine, twice: in a minimal Debian 12 root made from this machine's own apt
# sources, the README's run command must install what it needs, build, show the window and exit 0
# with its screenshot; in a second such root, the Debian package must install with apt from
# Debian alone, open its window, exit 0 when it is closed and leave no file behind when removed.
# Usage: fresh-root.sh DEB CLOSE_TOOL [STAGE...]
#   DEB: the Debian package the main stage made; CLOSE_TOOL: tools/x11_close from that build;
#   STAGE: run, deb (default both).
# Runs as root. The base root is cached as a tarball between runs on this machine, and the roots
# share one apt package cache, so a package is downloaded once; what a root installs still comes
# from the command under test, never from the cache's set-up.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
deb="$(realpath "$1")"
close_tool="$(realpath "$2")"
shift 2
stages="${*:-run deb}"
[[ $(id -u) -eq 0 ]] || { echo "fresh-root.sh must run as root (chroot, mount)" >&2; exit 1; }

if ! command -v mmdebstrap >/dev/null; then
  echo "Installing mmdebstrap"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mmdebstrap \
    >/dev/null || { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
    --no-install-recommends mmdebstrap >/dev/null; }
fi

cache="${QUORVEL_FRESH_ROOT_CACHE:-/var/cache/quorvel-fresh-root}"
archives="$cache/apt-archives"
mkdir -p "$archives/partial"
work="$(mktemp -d /var/tmp/quorvel-fresh-root.XXXXXX)"
roots=()
cleanup() {
  local root
  for root in "${roots[@]}"; do
    # Whatever a failed step left running inside the root holds its mounts.
    local proc
    for proc in /proc/[0-9]*; do
      [[ "$(readlink "$proc/root" 2>/dev/null)" == "$root" ]] && kill -9 "${proc#/proc/}" 2>/dev/null
    done
    umount -R "$root/var/cache/apt/archives" "$root/dev" "$root/sys" "$root/proc" 2>/dev/null ||
      umount -R -l "$root/var/cache/apt/archives" "$root/dev" "$root/sys" "$root/proc" 2>/dev/null ||
      true
  done
  # Remove the roots only when nothing is mounted below them any more.
  if ! grep -q " $work/" /proc/self/mounts; then
    rm -rf --one-file-system "$work"
  else
    echo "fresh-root.sh: mounts are left below $work" >&2
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The machine's binary apt sources and the acquire settings it needs to reach them (a mirror whose
# Release files carry old dates, a proxy), read from its apt configuration.
sources="$work/sources.list"
source_list="$(apt-config shell f Dir::Etc::sourcelist/f | sed -n "s/^f='\(.*\)'$/\1/p")"
source_parts="$(apt-config shell d Dir::Etc::sourceparts/d | sed -n "s/^d='\(.*\)'$/\1/p")"
{
  [[ -f "$source_list" ]] && grep -E '^[[:space:]]*deb[[:space:]]' "$source_list" || true
  for f in "$source_parts"/*.list; do
    [[ -f "$f" ]] && grep -E '^[[:space:]]*deb[[:space:]]' "$f" || true
  done
  for f in "$source_parts"/*.sources; do
    [[ -f "$f" ]] || continue
    # deb822 stanzas whose types include deb, written as one-line entries.
    awk 'BEGIN { RS = ""; FS = "\n" }
      {
        types = uris = suites = comps = signed = ""
        for (i = 1; i <= NF; i++) {
          split($i, kv, ":[[:space:]]*")
          key = tolower(kv[1]); value = substr($i, index($i, ":") + 1); gsub(/^[[:space:]]+/, "", value)
          if (key == "types") types = value
          else if (key == "uris") uris = value
          else if (key == "suites") suites = value
          else if (key == "components") comps = value
          else if (key == "signed-by") signed = value
          else if (key == "enabled" && tolower(value) == "no") types = ""
        }
        if (types !~ /(^|[[:space:]])deb([[:space:]]|$)/) next
        opt = signed == "" ? "" : "[signed-by=" signed "] "
        n = split(uris, u, /[[:space:]]+/); m = split(suites, s, /[[:space:]]+/)
        for (i = 1; i <= n; i++) for (j = 1; j <= m; j++) print "deb " opt u[i] " " s[j] " " comps
      }' "$f"
  done
} >"$sources"
[[ -s "$sources" ]] || { echo "fresh-root.sh: this machine's apt configuration names no binary source" >&2; exit 1; }
aptopts=()
while read -r line; do
  aptopts+=(--aptopt="$line")
done < <(apt-config dump | grep -E '^Acquire::(Check-Valid-Until|Check-Date|https?::Proxy|Retries) ' || true)

# The base root: a minimal Debian 12 with apt, kept while its inputs are the same and for a week at
# most, so that it follows the archive's updates.
base_args=(--variant=apt --include=ca-certificates --mode=root "${aptopts[@]}" bookworm)
key="$( { printf '%s\n' "${base_args[@]}"; cat "$sources"; mmdebstrap --version; date -u +%G-%V; } |
  sha256sum | cut -c1-16)"
base="$cache/base-$key.tar"
if [[ ! -f "$base" ]]; then
  echo "Making the base root ($base)"
  start=$SECONDS
  rm -rf "$cache"/base-*.tar "$cache/partial.tar"
  mmdebstrap --quiet --format=tar "${base_args[@]}" "$cache/partial.tar" "$sources"
  mv "$cache/partial.tar" "$base"
  echo "Base root made in $((SECONDS - start)) s"
fi

# Sets root to a new root made from the base, with what apt, compilers and X need mounted.
new_root() {
  root="$work/$1"
  mkdir -p "$root"
  tar -C "$root" -xf "$base"
  roots+=("$root")
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"
  mount -t proc proc "$root/proc"
  mount --rbind /sys "$root/sys" && mount --make-rslave "$root/sys"
  mount --rbind /dev "$root/dev" && mount --make-rslave "$root/dev"
  mkdir -p "$root/var/cache/apt/archives"
  mount --bind "$archives" "$root/var/cache/apt/archives"
}

# What a newcomer's shell has: no display, no variables of this session.
in_root() {
  local root="$1"
  shift
  chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

run_command_stage() {
  echo "== The README's run command in a fresh root"
  local start=$SECONDS
  new_root run
  mkdir -p "$root/root/quorvel"
  git archive HEAD | tar -C "$root/root/quorvel" -x
  local before
  before="$(installed_kib)"
  in_root "$root" bash -c 'cd /root/quorvel && bash tools/run.sh' | tee "$work/run.log"
  echo "The run command installed $((($(installed_kib) - before) / 1024)) MiB of packages"
  local screenshot="$root/root/quorvel/build/linux/quorvel-screenshot.png"
  [[ -s "$screenshot" ]] || { echo "FAIL: the run command saved no screenshot" >&2; exit 1; }
  grep -qx 'Client area: 1200 x 800' "$work/run.log" ||
    { echo "FAIL: the window's client area is not 1200 x 800" >&2; exit 1; }
  mkdir -p build/fresh-root
  cp "$screenshot" build/fresh-root/run-command-screenshot.png
  echo "Run command in a fresh root: exit 0, screenshot in build/fresh-root/ ($((SECONDS - start)) s)"
}

package_stage() {
  echo "== The Debian package in a fresh root"
  local start=$SECONDS
  new_root deb
  cp "$deb" "$root/root/"
  install -m 0755 "$close_tool" "$root/usr/local/bin/x11_close"
  install -m 0755 .ci/deb-in-root.sh "$root/root/deb-in-root.sh"
  in_root "$root" bash /root/deb-in-root.sh "/root/$(basename "$deb")"
  echo "Debian package in a fresh root: installed, closed with exit 0, removed cleanly ($((SECONDS - start)) s)"
}

installed_kib() {
  in_root "$root" dpkg-query -W -f='${Installed-Size}\n' | awk '{ s += $1 } END { print s }'
}

[[ " $stages " == *" run "* ]] && run_command_stage
[[ " $stages " == *" deb "* ]] && package_stage
exit 0
