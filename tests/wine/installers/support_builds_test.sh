#!/usr/bin/env bash
# setup_support.dll as shipped and as the checks build it, called as the setup program calls it
# (support_call.exe), on stand-in bootstrappers given by file address:
# - the shipped DLL holds nothing of the checks' throw-away root, which their build does hold;
# - a stand-in whose throw-away leaf names "Microsoft Corporation" (CN and O) is refused by the
#   shipped DLL for its root (Wine's crypt32 knows Microsoft's roots) and not run; the checks'
#   build, which also accepts the throw-away root, runs it, so the refusal is the root's alone;
# - between the check and the start (the checks' build runs swap_attempt.exe there), opening the
#   file for writing and moving it both fail, and the file's folder has a random 32-digit name and
#   no access for anyone but SYSTEM, the Administrators and the user.
# Usage: support_builds_test.sh SHIPPED_DLL TESTING_DLL SUPPORT_CALL SWAP_ATTEMPT STANDIN OUTPUT
# Needs KESTRAV_SIGNING_CHAIN (make_signing_chain.sh's folder).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/installer_lib.sh"
shipped="$1" testing="$2" support_call="$3" swap_attempt="$4" standin="$5" out="$6"
start=$(now_ms)
fresh_prefix "$out"
rm -rf "$out/files"
mkdir -p "$out/files"

openssl x509 -in "$KESTRAV_SIGNING_CHAIN/root.pem" -outform DER -out "$out/files/root.der"
openssl x509 -in "$KESTRAV_SIGNING_CHAIN/root.pem" -noout -pubkey |
  openssl pkey -pubin -outform DER -out "$out/files/root-key.der"
holds() {
  python3 -c 'import sys; sys.exit(0 if open(sys.argv[2], "rb").read() in open(sys.argv[1], "rb").read() else 1)' "$@"
}
for part in root.der root-key.der; do
  holds "$testing" "$out/files/$part" || fail "the checks' build does not hold the test root's $part"
  ! holds "$shipped" "$out/files/$part" || fail "the shipped setup_support.dll holds the test root's $part"
done
echo "the shipped DLL holds no test root; the checks' build does"

sign_with microsoft "$standin" "$out/files/microsoft-named.exe"
file_address="file:///$(winepath -w "$out/files/microsoft-named.exe" 2>/dev/null | tr '\\' '/')"
record="$out/bootstrapper-arguments.txt"
export KESTRAV_BOOTSTRAPPER_RECORD="$(winepath -w "$record" 2>/dev/null)"
swap_record="$out/swap.txt"
export KESTRAV_SWAP_RECORD="$(winepath -w "$swap_record" 2>/dev/null)"
export KESTRAV_BETWEEN_CHECK_AND_START="$(winepath -w "$swap_attempt" 2>/dev/null)"

# Prints the DLL's message; its status is the export's.
call() {
  rm -f "$record" "$swap_record"
  run_wine "$support_call" "$(winepath -w "$1" 2>/dev/null)" "$file_address" "Microsoft Corporation" |
    tr -d '\r'
  return "${PIPESTATUS[0]}"
}

message="$(call "$shipped")"
status=$?
[[ $status == 1 ]] || fail "the shipped DLL ended with $status: $message"
grep -qF 'signed by "Microsoft Corporation" under a root that is not Microsoft'"'"'s (0x800B0109) and was not run' \
  <<<"$message" || fail "the shipped DLL said: $message"
[[ ! -e "$record" ]] || fail "the shipped DLL ran the stand-in"
[[ ! -e "$swap_record" ]] || fail "the shipped DLL ran the checks' program between check and start"
echo "shipped DLL: the throw-away \"Microsoft Corporation\" refused for its root, not run"

message="$(call "$testing")"
status=$?
[[ $status == 0 ]] || fail "the checks' build ended with $status: $message"
[[ "$(tr -d '\r' <"$record")" == "/silent /install" ]] || fail "the checks' build did not run the stand-in"
swap="$(tr -d '\r' <"$swap_record")"
# 32: ERROR_SHARING_VIOLATION.
grep -qx 'write 32' <<<"$swap" || fail "opening the checked file for writing: $swap"
grep -qx 'move 32' <<<"$swap" || fail "moving the checked file: $swap"
grep -qx 'folder [0-9a-f]\{32\}' <<<"$swap" || fail "the folder's name: $swap"
# Wine keeps no DACL of its own: it reports the ACEs it could map, the Everyone one among them.
dacl="$(sed -n 's/^dacl //p' <<<"$swap")"
aces="$(grep -o '([^)]*)' <<<"$dacl" | grep -v ';;;SY)$' | grep -v ';;;BA)$' | grep -v ';;;S-1-5-21-[0-9-]*)$')"
[[ -z "$aces" && -n "$dacl" ]] || fail "the folder's DACL $dacl has more than SYSTEM, Administrators and the user"
echo "checks' build: run; between check and start: $(tr '\n' ' ' <<<"$swap")"
echo "as expected ($(seconds_since "$start") s)"
