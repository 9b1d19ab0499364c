#!/usr/bin/env bash
# Throw-away code-signing certificates for the checks, made anew in every build and never kept:
# a root, and leaf certificates it issues, each naming its holder in its subject's common name and
# organisation. The publisher's comes as a PKCS#12 file with a password file, as a publisher's
# would; the others as a PEM chain (leaf, root) with the key.
# Usage: make_signing_chain.sh FOLDER PUBLISHER_NAME BOOTSTRAPPER_SIGNER_NAME OTHER_SIGNER_NAME
set -euo pipefail
out="$1" publisher="$2" bootstrapper_signer="$3" other_signer="$4"
rm -rf "$out"
mkdir -p "$out"
cd "$out"
quiet() { "$@" >/dev/null 2>&1 || { echo "make_signing_chain.sh: $* failed" >&2; exit 1; }; }

quiet openssl req -x509 -newkey rsa:2048 -nodes -keyout root.key -out root.pem -days 30 \
  -subj "/CN=Kestrav Test Root" -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign"
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' \
  >leaf.ext
leaf() {
  quiet openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "/CN=$2/O=$2"
  quiet openssl x509 -req -in "$1.csr" -CA root.pem -CAkey root.key -CAcreateserial -days 30 \
    -extfile leaf.ext -out "$1.pem"
  cat "$1.pem" root.pem >"$1.chain.pem"
}
leaf publisher "$publisher"
leaf bootstrapper-signer "$bootstrapper_signer"
leaf other-signer "$other_signer"
openssl rand -hex 16 >publisher.password
quiet openssl pkcs12 -export -inkey publisher.key -in publisher.pem -certfile root.pem \
  -out publisher.p12 -passout file:publisher.password
rm -f ./*.csr leaf.ext root.srl
