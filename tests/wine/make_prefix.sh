#!/usr/bin/env bash
# Creates the checks' Wine prefix once (wine_env.sh), with the fonts Wine ships copied in so
# that dialogs and captions render as they should.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine_env.sh"
if [[ -f "$wine_root/prefix.done" ]]; then
  exit 0
fi
rm -rf "$wine_root"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
unshare -n wine wineboot -u
wineserver -w
cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
touch "$wine_root/prefix.done"
