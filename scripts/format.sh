#!/usr/bin/env bash
# Formats the C++ sources with clang-format (.clang-format) and the TypeScript and JavaScript
# sources with Prettier (.prettierrc.json). With --check nothing is changed: every file that
# differs is listed and the command fails, as the test command runs it.
#   scripts/format.sh [--check]
source "$(dirname "$0")/common.sh"
cd "$ROOT"

check=0
[ "${1:-}" = "--check" ] && check=1

# Our own C++ only: the SQLite amalgamation and everything generated live under build/.
mapfile -d '' cpp < <(find core host tools \
  -path host/tests/fixtures -prune -o \( -name '*.cpp' -o -name '*.h' \) -type f -print0 | sort -z)
web=(ui/src ui/tests ui/e2e ui/vite.config.ts ui/eslint.config.js tools/bench tools/killtest core/wasm/tests
  host/tests/*.mjs scripts/*.mjs scripts/*.mts)
prettier="$ROOT/ui/node_modules/.bin/prettier"
[ -x "$prettier" ] || { echo "Prettier is not installed: run ./scripts/build.sh once" >&2; exit 1; }

failed=0
if [ "$check" -eq 1 ]; then
  say "Checking the C++ format (${#cpp[@]} files)"
  for f in "${cpp[@]}"; do
    clang-format --dry-run -Werror "$f" 2>/dev/null || { echo "[warn] $f"; failed=1; }
  done
  say "Checking the TypeScript format"
  "$prettier" --check --log-level warn "${web[@]}" || failed=1
  if [ "$failed" -ne 0 ]; then say "Format differs: run ./scripts/format.sh"; fi
  exit "$failed"
fi
clang-format -i "${cpp[@]}"
"$prettier" --write --log-level warn "${web[@]}"
say "Formatted ${#cpp[@]} C++ files and the TypeScript sources"
