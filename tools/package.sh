#!/usr/bin/env bash
# Builds the packages users install and puts them into dist/: the Windows setup program and the
# Windows Installer package (cross-built; the WebView2 SDK comes from NuGet through the dotnet
# CLI), and the Debian package.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash tools/install-deps.sh linux windows packaging
command -v dotnet >/dev/null || {
  echo "The dotnet CLI is needed to restore the WebView2 SDK from NuGet" >&2
  exit 1
}

cmake --preset linux >/dev/null
cmake --build --preset linux --target debian_package
cmake --preset windows >/dev/null
cmake --build --preset windows --target windows_packages

rm -rf dist
mkdir -p dist
cp build/linux/dist/* build/windows/dist/* dist/
ls -l dist
