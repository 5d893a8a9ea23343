#!/usr/bin/env bash
# Installs what is missing and builds everything: core (native and WebAssembly), interface, host.
source "$(dirname "$0")/common.sh"

# The WebAssembly core in folder $1, configured with the CMake options that follow.
build_wasm() {
  local dir=$1; shift
  configure_build "$dir" emcmake cmake -S "$ROOT" -B "$dir" -G Ninja "$@"
  cmake --build "$dir" --target storvane-core
}

build_all() {
  local werror="${STORVANE_WERROR:-OFF}"
  # The exchange-rate service is the one outside origin the interface may reach; the host's
  # content-security policy and the interface build must name the same one.
  export VITE_RATES_ORIGIN="${STORVANE_RATES_ORIGIN:-https://open.er-api.com}"
  setup
  say "Building the WebAssembly core"
  build_wasm "$BUILD/wasm" -DCMAKE_BUILD_TYPE=Release -DSTORVANE_WERROR="$werror"
  say "Building the interface"
  (cd "$ROOT/ui" && npm run --silent build)
  say "Building the native core, tools and host"
  cmake -S "$ROOT" -B "$BUILD/native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTORVANE_HOST=ON \
    -DSTORVANE_WERROR="$werror" -DSTORVANE_RATES_ORIGIN="$VITE_RATES_ORIGIN" >/dev/null
  cmake --build "$BUILD/native"
  # An unchanged interface leaves the embedded table, and so the executable, untouched; the build
  # has just made sure the executable holds the current interface, so say so to the window tests.
  touch "$BUILD/storvane"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then build_all; fi
