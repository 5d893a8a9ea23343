#!/bin/bash
# The real window under Xvfb serving the fixture page: the page checks the bridge, the scheme and
# the policy from inside and writes results.json through the bridge; SIGTERM closes the window
# only after the page's before-close promise has settled; IndexedDB survives a restart.
set -u
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -m 700 "$tmp/run"
# The desktop opener, replaced by one that keeps a copy of what it was given.
mkdir "$tmp/bin"
printf '#!/bin/sh\ncp "$1" "%s/printed.html"\n' "$tmp" > "$tmp/bin/xdg-open"
chmod +x "$tmp/bin/xdg-open"
export PATH="$tmp/bin:$PATH"
export HOME="$tmp" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" \
  XDG_CACHE_HOME="$tmp/cache" XDG_RUNTIME_DIR="$tmp/run"
config="$XDG_CONFIG_HOME/com.storvane.pos"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

wait_for() {  # file, seconds
  local deadline=$((SECONDS + $2))
  while [ ! -e "$1" ] && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.2; done
  [ -e "$1" ]
}

run_once() {  # run number
  rm -f "$config/results.json" "$config/closed.txt" "$tmp/pid"
  xvfb-run -a -s "-screen 0 1600x1000x24" \
    bash -c '"$1" & echo $! > "$2"; wait $!' _ "$exe" "$tmp/pid" >"$tmp/out.$1" 2>&1 &
  local runner=$!
  if ! wait_for "$config/results.json" 90; then
    fail "run $1: no results.json"
    [ -s "$tmp/pid" ] && kill -KILL "$(cat "$tmp/pid")"
    wait "$runner"
    cat "$tmp/out.$1"
    return
  fi
  node "$here/fixture_expect.mjs" "$config/results.json" "$1" || fail "run $1: page results"
  grep -q 'data-onclick-disabled="x()">Receipt</p><script>window.onload' "$tmp/printed.html" \
    || fail "run $1: printed document"
  [ ! -e "$XDG_RUNTIME_DIR/com.storvane.pos/sv_print_label.html" ] || fail "run $1: print file left"
  rm -f "$tmp/printed.html"
  kill -TERM "$(cat "$tmp/pid")"
  wait "$runner"
  local status=$?
  [ "$status" -eq 0 ] || fail "run $1: exit status $status after SIGTERM"
  [ "$(cat "$config/closed.txt" 2>/dev/null)" = "held" ] || fail "run $1: close not held for the page"
}

run_once 1
run_once 2
[ "$failed" -eq 0 ] && echo "fixture window: ok"
exit "$failed"
