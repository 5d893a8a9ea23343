#!/bin/bash
# Without a display the host ends with status 101 and says why; the installation's PINs are
# applied before that, and a PIN never appears in what it prints.
set -u
exe=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

run() {
  env -u DISPLAY -u WAYLAND_DISPLAY HOME="$tmp" XDG_CONFIG_HOME="$tmp/config" \
    XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache" "$@" "$exe" >"$tmp/out" 2>&1
}
config="$tmp/config/com.storvane.pos"

run STORVANE_INITIAL_PINS=1234,1234,9999
status=$?
[ "$status" -eq 101 ] || fail "exit status $status, expected 101"
grep -q '^running the application failed: cannot open display' "$tmp/out" || fail "no failure message"
grep -q 'STORVANE_INITIAL_PINS not applied: The three PINs must be different' "$tmp/out" \
  || fail "refused PINs not reported"
[ ! -e "$config/install.json" ] || fail "install.json written for refused PINs"

run STORVANE_INITIAL_PINS=4821,7310,0562
[ "$?" -eq 101 ] || fail "second run: exit status not 101"
[ -f "$config/install.json" ] || fail "install.json not written"
grep -q '"owner": "pbkdf2-sha256\$' "$config/install.json" || fail "no owner verifier"
grep -qE '4821|7310|0562' "$tmp/out" "$config/install.json" && fail "a PIN was printed or stored"

[ "$failed" -eq 0 ] && echo "start without display: ok"
[ "$failed" -eq 0 ] || { echo "--- host output"; cat "$tmp/out"; }
exit "$failed"
