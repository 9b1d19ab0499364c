#!/usr/bin/env bash
# Packages made with the publisher's certificate (a throw-away one, made by the build): the signed
# quorvel.exe, the setup program and the Windows Installer package each carry a signature that
# osslsigncode verifies against the throw-away root and whose signer is the publisher; the program
# unsigned fails the same verification. Installed under Wine by either package, quorvel.exe is
# the signed one, and so is the uninstaller the setup program writes.
# Usage: signing_test.sh SIGNED_SETUP SIGNED_MSI SIGNED_EXE OUTPUT_FOLDER
# Needs KESTRAV_SIGNING_CHAIN (make_signing_chain.sh's folder).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/installer_lib.sh"
setup="$1" msi="$2" signed_exe="$3" out="$4"
[[ -n "${DISPLAY:-}" ]] || fail "no display (run under xvfb-run)"

expect_signed() {
  local report
  report="$(osslsigncode verify -CAfile "$KESTRAV_SIGNING_CHAIN/root.pem" -in "$1" 2>&1)" ||
    fail "$1: the signature does not verify: $report"
  grep -q "Subject: .*CN=Kestrav Test Publisher" <<<"$report" ||
    fail "$1: not signed by the publisher: $report"
}

for file in "$signed_exe" "$setup" "$msi"; do
  expect_signed "$file"
done
if osslsigncode verify -CAfile "$KESTRAV_SIGNING_CHAIN/root.pem" -in "$KESTRAV_QUORVEL_EXE" \
  >/dev/null 2>&1; then
  fail "the unsigned quorvel.exe passes the verification"
fi
echo "signatures of quorvel.exe, the setup program and the package: verified"

fresh_prefix "$out/setup"
pretend_webview2_installed
run_wine "$setup" /S || fail "the signed setup program failed: $?"
cmp -s "$install_dir/quorvel.exe" "$signed_exe" || fail "the installed quorvel.exe is not the signed one"
expect_signed "$install_dir/quorvel.exe"
expect_signed "$install_dir/uninstall.exe"
echo "setup program: installed quorvel.exe and uninstall.exe signed"

fresh_prefix "$out/msi"
pretend_webview2_installed
run_wine msiexec /i "$(winepath -w "$msi" 2>/dev/null)" /qn || fail "the signed package failed: $?"
cmp -s "$install_dir/quorvel.exe" "$signed_exe" ||
  fail "the quorvel.exe installed by the package is not the signed one"
echo "Windows Installer package: installed quorvel.exe signed"
