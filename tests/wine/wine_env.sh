# Sourced by the Wine checks: an isolated Wine in the build folder, quiet (KESTRAV_WINEDEBUG, when
# set, is its WINEDEBUG), without its debugger (a crash ends the program instead of waiting in it)
# and without Gecko or Mono.
wine_root="${KESTRAV_WINE_ROOT:?KESTRAV_WINE_ROOT must name the folder for Wine}"
export HOME="$wine_root/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export WINEPREFIX="$wine_root/prefix"
export WINEARCH=win64
export WINEDEBUG="${KESTRAV_WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
