#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every test layer.
source "$(dirname "$0")/build.sh"
export STORVANE_WERROR=ON
build_all

say "1/6 Core tests (native)"
(cd "$BUILD/native" && ctest --output-on-failure -j2)

say "2/6 Core tests under AddressSanitizer and UndefinedBehaviorSanitizer"
if [ ! -f "$BUILD/asan/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSTORVANE_HOST=OFF \
    -DSTORVANE_SANITIZE=ON -DSTORVANE_WERROR=ON >/dev/null
fi
cmake --build "$BUILD/asan" --target core_tests
(cd "$BUILD/asan" && ctest --output-on-failure -j2)

say "3/6 WebAssembly core under Node"
node --test "$ROOT"/core/wasm/tests/

say "4/6 Interface units"
(cd "$ROOT/ui" && npm test --silent)

say "5/6 End to end in Chromium"
(cd "$ROOT/ui" && npm run --silent e2e)

say "6/6 Desktop host under Xvfb"
bash "$ROOT/host/tests/smoke.sh"

say "All tests passed"
