#!/usr/bin/env bash
# Installs what is missing, checks format and lint, builds with warnings as errors, and runs every
# test layer.
# STORVANE_SKIP_STYLE=1 skips the format and lint checks on a developer's machine (for example
# while a branch waits for the tree-wide format commit); it is refused when CI is set.
source "$(dirname "$0")/build.sh"
export STORVANE_WERROR=ON
setup

say "1/8 Format and lint"
if [ -n "${STORVANE_SKIP_STYLE:-}" ] && ! in_ci; then
  say "WARNING: format and lint checks SKIPPED (STORVANE_SKIP_STYLE is set)"
else
  [ -n "${STORVANE_SKIP_STYLE:-}" ] && say "STORVANE_SKIP_STYLE is ignored when CI is set"
  bash "$ROOT/scripts/format.sh" --check
  (cd "$ROOT/ui" && npm run --silent lint)
fi

build_all

say "2/8 Core tests (native)"
(cd "$BUILD/native" && ctest --output-on-failure -j2)

say "3/8 Core and host units under AddressSanitizer and UndefinedBehaviorSanitizer"
configure_build "$BUILD/asan" cmake -S "$ROOT" -B "$BUILD/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DSTORVANE_HOST=ON -DSTORVANE_SANITIZE=ON -DSTORVANE_WERROR=ON
cmake --build "$BUILD/asan" --target core_tests host_tests
# The window tests need the desktop executables, which only the native build makes.
# Leaks at exit inside the desktop libraries are not the host's; its own code is never suppressed.
(cd "$BUILD/asan" && LSAN_OPTIONS="suppressions=$ROOT/host/tests/lsan.supp" \
  ctest --output-on-failure -j2 -E '^Host\.window\.')

say "4/8 WebAssembly core under Node"
node --test "$ROOT"/core/wasm/tests/

say "5/8 WebAssembly core under Node, built with assertions and heap checks"
build_wasm "$BUILD/wasm-debug" -DCMAKE_BUILD_TYPE=Debug -DSTORVANE_WASM_CHECKS=ON -DSTORVANE_WERROR=ON
STORVANE_CORE_DIR="$BUILD/wasm-debug/core" node --test "$ROOT"/core/wasm/tests/

say "6/8 Interface units"
(cd "$ROOT/ui" && npm test --silent)

say "7/8 End to end in Chromium"
(cd "$ROOT/ui" && npm run --silent e2e)

say "8/8 Desktop host under Xvfb"
bash "$ROOT/host/tests/smoke.sh"
# Sales at the till, the host killed at seeded moments: no sale shown as made may be missing.
node "$ROOT/tools/killtest/killtest.mjs" --trials 10

say "All tests passed"
