#!/usr/bin/env bash
# Signs an RPM package in place with the publisher's OpenPGP key, when one is named; without one
# the package stays unsigned.
#   QUORVEL_RPM_SIGNING_KEY   the key's user id or fingerprint in gpg's keyring (GNUPGHOME)
# Usage: sign_rpm.sh FILE.rpm
set -euo pipefail
[[ -n "${QUORVEL_RPM_SIGNING_KEY:-}" ]] || exit 0
rpmsign --addsign --define "_gpg_name $QUORVEL_RPM_SIGNING_KEY" --define "__gpg $(command -v gpg)" \
  "$1" >/dev/null 2>"$1.sign.log" || {
  cat "$1.sign.log" >&2
  rm -f "$1.sign.log"
  echo "sign_rpm.sh: could not sign $1" >&2
  exit 1
}
rm -f "$1.sign.log"
