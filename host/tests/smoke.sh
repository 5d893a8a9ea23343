#!/bin/bash
# Host smoke: the real executable under Xvfb with a fresh configuration directory and initial
# PINs must start, serve the interface, and save a valid storvane.sqlite holding the schema and
# its seed rows. Usage: host/tests/smoke.sh [path/to/storvane]   (SMOKE_TIMEOUT, default 60 s)
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
exe=${1:-$root/build/storvane}
timeout=${SMOKE_TIMEOUT:-60}
tmp=$(mktemp -d)
app_pid=""
runner=""
cleanup() {
  [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null
  [ -n "$runner" ] && wait "$runner" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
mkdir -m 700 "$tmp/run"
export HOME="$tmp" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" \
  XDG_CACHE_HOME="$tmp/cache" XDG_RUNTIME_DIR="$tmp/run" STORVANE_INITIAL_PINS=1111,2222,3333
unset STORVANE_AUTOMATION
config="$XDG_CONFIG_HOME/com.storvane.pos"
db="$config/storvane.sqlite"
failed=0
say() { echo "smoke: $*"; }
fail() { say "FAIL: $*"; failed=1; }

[ -x "$exe" ] || { say "FAIL: no executable at $exe"; exit 1; }
# A missing tool fails the suite under CI, where a skipped suite would pass while proving nothing.
missing=""
for tool in xvfb-run Xvfb xauth sqlite3; do command -v "$tool" >/dev/null || missing+=" $tool"; done
if [ -n "$missing" ]; then
  if [ -n "${CI:-}" ] && [ "$CI" != "false" ] && [ "$CI" != "0" ]; then
    say "FAIL: not installed:$missing"
    exit 1
  fi
  say "WARNING: desktop window smoke test SKIPPED, not installed:$missing"
  exit 0
fi

xvfb-run -a -s "-screen 0 1600x1000x24" \
  bash -c '"$1" & echo $! > "$2"; wait $!' _ "$exe" "$tmp/pid" >"$tmp/host.log" 2>&1 &
runner=$!
deadline=$((SECONDS + 10))
while [ ! -s "$tmp/pid" ] && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
app_pid=$(cat "$tmp/pid" 2>/dev/null)
[ -n "$app_pid" ] || { fail "host did not start"; cat "$tmp/host.log"; exit 1; }

q() { sqlite3 -readonly -batch -noheader "$db" "$1" 2>&1; }
expected_tables="audit_log bill_items bills budgets categories coupons customers expense_budgets \
expense_categories expenses loyalty_config loyalty_ledger po_items product_last_sale products purchase_orders \
recovery_codes reward_transactions salesmen settings signin_locks stock_adjustments suppliers users"
database_ready() {
  [ -s "$db" ] || { why="no $db yet"; return 1; }
  [ "$(q 'PRAGMA integrity_check;')" = "ok" ] || { why="not a valid database"; return 1; }
  local tables
  tables=$(q "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name;" | tr '\n' ' ')
  [ "${tables% }" = "$expected_tables" ] || { why="tables: ${tables% }"; return 1; }
  [ "$(q 'SELECT count(*) FROM users;')" = 3 ] || { why="users: $(q 'SELECT count(*) FROM users;')"; return 1; }
  [ "$(q "SELECT count(*) FROM users WHERE pin GLOB '[0-9][0-9][0-9][0-9]' OR pin IS NULL OR pin = '';")" = 0 ] \
    || { why="a user's pin is four digits or empty"; return 1; }
  [ "$(q 'SELECT count(*) FROM products;')" = 2 ] || { why="products: $(q 'SELECT count(*) FROM products;')"; return 1; }
  [ "$(q 'SELECT count(*) FROM expense_categories;')" = 6 ] \
    || { why="expense categories: $(q 'SELECT count(*) FROM expense_categories;')"; return 1; }
  return 0
}

# The saved image arrives after the interface has started and seeded; later saves may add rows.
why="not checked"
deadline=$((SECONDS + timeout))
until database_ready; do
  kill -0 "$app_pid" 2>/dev/null || break
  [ "$SECONDS" -ge "$deadline" ] && break
  sleep 0.5
done

if kill -0 "$app_pid" 2>/dev/null; then say "window running (pid $app_pid)"; else fail "host exited early"; fi
verifiers=0
for role in owner admin cashier; do
  grep -q "\"$role\": \"pbkdf2-sha256\\\$" "$config/install.json" 2>/dev/null && verifiers=$((verifiers + 1))
done
if [ "$verifiers" -eq 3 ]; then
  say "install.json holds the three PIN verifiers"
else
  fail "install.json missing or without verifiers"
fi
grep -qE '1111|2222|3333' "$tmp/host.log" "$config/install.json" 2>/dev/null && fail "a PIN appears in the log or install.json"
if database_ready; then
  say "storvane.sqlite: 24 tables, 3 users with PIN verifiers, 2 products, 6 expense categories"
else
  fail "storvane.sqlite after ${timeout}s: $why"
fi

# SIGTERM closes the window the way the close button does (pending saves first).
if kill -0 "$app_pid" 2>/dev/null; then
  kill -TERM "$app_pid"
  deadline=$((SECONDS + 20))
  while kill -0 "$app_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.2; done
  if kill -0 "$app_pid" 2>/dev/null; then fail "host still running 20 s after SIGTERM"; else
    wait "$runner"; status=$?; runner=""; app_pid=""
    [ "$status" -eq 0 ] && say "closed with status 0" || fail "exit status $status after SIGTERM"
  fi
fi

if [ "$failed" -ne 0 ]; then
  say "--- host output (last 40 lines)"
  tail -n 40 "$tmp/host.log"
fi
[ "$failed" -eq 0 ] && say "ok"
exit "$failed"
