#!/usr/bin/env bash
# Builds the packages users install and puts them into dist/ with their SHA-256 sums: the Windows
# setup program and the Windows Installer package (cross-built; the WebView2 SDK comes from NuGet
# through the dotnet CLI), and the Debian and RPM packages.
# Signing: with QUORVEL_SIGNING_CERTIFICATE (a PKCS#12 file) and its password in
# QUORVEL_SIGNING_PASSWORD or QUORVEL_SIGNING_PASSWORD_FILE, and optionally
# QUORVEL_SIGNING_TIMESTAMP_URL, quorvel.exe (before it is packed), the uninstaller, the setup
# program and the Windows Installer package are signed (packaging/windows/sign.sh).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
umask 022
bash tools/install-deps.sh linux tests windows packaging
command -v dotnet >/dev/null || {
  echo "The dotnet CLI is needed to restore the WebView2 SDK from NuGet" >&2
  exit 1
}
if [[ -n "${QUORVEL_SIGNING_CERTIFICATE:-}" ]]; then
  [[ -r "$QUORVEL_SIGNING_CERTIFICATE" ]] ||
    { echo "The signing certificate $QUORVEL_SIGNING_CERTIFICATE cannot be read" >&2; exit 1; }
  [[ -n "${QUORVEL_SIGNING_PASSWORD:-}${QUORVEL_SIGNING_PASSWORD_FILE:-}" ]] ||
    { echo "QUORVEL_SIGNING_PASSWORD or QUORVEL_SIGNING_PASSWORD_FILE must give the certificate's password" >&2; exit 1; }
  echo "Signing the Windows programs and packages with $QUORVEL_SIGNING_CERTIFICATE"
else
  echo "No signing certificate (QUORVEL_SIGNING_CERTIFICATE): the Windows packages are made unsigned"
fi

cmake --preset linux >/dev/null
cmake --build --preset linux --target debian_package rpm_package
cmake --preset windows >/dev/null
# The signing certificate is read when the programs are packed: they are packed anew every time, so
# that the packages are signed as this run asks.
rm -f build/windows/dist/* build/windows/packaging/windows/windows_packages/quorvel.exe
cmake --build --preset windows --target windows_packages

rm -rf dist
mkdir -p dist
cp build/linux/dist/* build/windows/dist/* dist/
(cd dist && sha256sum -- * >SHA256SUMS)
ls -l dist
