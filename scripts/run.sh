#!/usr/bin/env bash
# Builds what is needed and starts Storvane: the desktop window when there is a display,
# otherwise the browser build served on loopback.
source "$(dirname "$0")/build.sh"
build_all
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  say "Starting Storvane"
  exec "$BUILD/storvane"
fi
say "No display: serving the browser build"
exec node "$ROOT/scripts/serve-web.mjs" "$BUILD/web" "${STORVANE_PORT:-5180}"
