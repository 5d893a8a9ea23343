#!/bin/bash
# Runs the desktop window's two-copy journey RUNS times (default 10) under Xvfb: a sale in the
# first window, a second copy launched on the same configuration folder, then another sale. Prints
# what every round saw (the second copy's exit status, whether the first still ran, the first's
# integrity_check and its bills) and a summary line. Needs build/storvane and the window tools.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${RUNS:-10}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
passed=0
for i in $(seq 1 "$runs"); do
  if (cd "$root/ui" && TZ=Asia/Kolkata STORVANE_TWO_COPY_LOG="$log" npx vitest run \
      --config e2e/vitest.config.ts e2e/host/hostWindow.e2e.ts -t 'second copy' >"$log.out" 2>&1) &&
     grep -q '1 passed' "$log.out"; then
    passed=$((passed + 1))
    echo "run $i: passed: $(tail -n 1 "$log")"
  else
    echo "run $i: FAILED: $(tail -n 1 "$log" 2>/dev/null)"
    grep -E 'AssertionError|Error:' "$log.out" | head -n 3
  fi
done
rm -f "$log.out"
echo "two copies: $passed of $runs runs passed (second copy exited 0, first kept running, integrity ok, every sale held)"
[ "$passed" -eq "$runs" ]
