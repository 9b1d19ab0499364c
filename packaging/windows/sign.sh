#!/usr/bin/env bash
# Signs a Windows program or package in place with the publisher's Authenticode certificate, when
# one is given; without one the file stays as it is.
#   QUORVEL_SIGNING_CERTIFICATE     the certificate and its key, a PKCS#12 file
#   QUORVEL_SIGNING_PASSWORD        its password, or
#   QUORVEL_SIGNING_PASSWORD_FILE   a file holding it
#   QUORVEL_SIGNING_TIMESTAMP_URL   an RFC 3161 timestamp server (optional)
# Usage: sign.sh FILE
set -euo pipefail
file="$1"
[[ -n "${QUORVEL_SIGNING_CERTIFICATE:-}" ]] || exit 0

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The password reaches osslsigncode through a file, never its command line.
password_file="${QUORVEL_SIGNING_PASSWORD_FILE:-}"
if [[ -z "$password_file" ]]; then
  password_file="$work/password"
  (umask 077 && printf '%s' "${QUORVEL_SIGNING_PASSWORD:-}" >"$password_file")
fi
timestamp=()
if [[ -n "${QUORVEL_SIGNING_TIMESTAMP_URL:-}" ]]; then
  timestamp=(-ts "$QUORVEL_SIGNING_TIMESTAMP_URL")
fi
osslsigncode sign -pkcs12 "$QUORVEL_SIGNING_CERTIFICATE" -readpass "$password_file" -h sha256 \
  "${timestamp[@]}" -in "$file" -out "$work/signed" >"$work/log" 2>&1 || {
  cat "$work/log" >&2
  echo "sign.sh: could not sign $file" >&2
  exit 1
}
cat "$work/signed" >"$file"
