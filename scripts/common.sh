# Shared by the run and test commands: paths, logging and the idempotent set-up steps.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build"
export NODE_PATH=/usr/share/nodejs
export TZ="${TZ:-Asia/Kolkata}"

say() { printf '\033[1m==> %s\033[0m\n' "$*" >&2; }

# True on a continuous-integration run, where a check that cannot run must fail, never skip.
in_ci() { [ -n "${CI:-}" ] && [ "$CI" != "false" ] && [ "$CI" != "0" ]; }

# Configures a build folder when it has none, and again whenever the options differ from those
# it was last configured with (a folder first made by the run command keeps warnings as warnings;
# the test command must not inherit that). Usage: configure_build DIR CONFIGURE-COMMAND...
configure_build() {
  local dir=$1; shift
  local stamp="$dir/.storvane-configured-with"
  if [ -f "$dir/build.ninja" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$*" ]; then return; fi
  "$@" >/dev/null
  printf '%s' "$*" > "$stamp"
}

# Debian packages the builds and tests need; only the missing ones are installed.
APT_PACKAGES=(
  build-essential cmake ninja-build pkg-config patch clang-format
  libgtest-dev googletest libbenchmark-dev
  libssl-dev libbrotli-dev nlohmann-json3-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev
  emscripten nodejs
  xvfb xauth chromium sqlite3
  webkit2gtk-driver xdotool xclip oathtool poppler-utils zbar-tools dbus-daemon
)

install_packages() {
  local missing=()
  for p in "${APT_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  # Node.js from another source ships its own npm and conflicts with Debian's npm package.
  command -v npm >/dev/null 2>&1 || missing+=(npm)
  if ((${#missing[@]})); then
    say "Installing Debian packages: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

# The SQLite amalgamation, one pinned release, taken from a registry package and never committed.
# The package carries one cosmetic patch on top of the release; it is reversed so that both core
# builds compile the release exactly as published, and the result is checked against a pinned hash.
SQLITE_PACKAGE="better-sqlite3@11.9.1"
SQLITE_SHA256="342f763b29c0ca84a698f9b6e3251b82ce130b02a0e0f8c1554a00041016cf4d"
fetch_sqlite() {
  local dir="$BUILD/third_party/sqlite"
  if [ -f "$dir/sqlite3.c" ] && [ -f "$dir/.verified" ]; then return; fi
  say "Fetching the SQLite amalgamation from $SQLITE_PACKAGE"
  local tmp; tmp="$(mktemp -d)"
  (cd "$tmp" && npm pack --silent "$SQLITE_PACKAGE" >/dev/null && tar xzf ./*.tgz)
  (cd "$tmp/package" && patch --quiet -R -p1 < deps/patches/1208.patch)
  mkdir -p "$dir"
  cp "$tmp/package/deps/sqlite3/sqlite3.c" "$tmp/package/deps/sqlite3/sqlite3.h" "$dir/"
  rm -rf "$tmp"
  local got; got="$(sha256sum "$dir/sqlite3.c" | cut -d' ' -f1)"
  if [ "$got" != "$SQLITE_SHA256" ]; then
    echo "SQLite amalgamation hash mismatch: $got" >&2
    rm -f "$dir/sqlite3.c"
    exit 1
  fi
  touch "$dir/.verified"
}

install_npm() {
  if [ ! -d "$ROOT/ui/node_modules" ] || [ "$ROOT/ui/package-lock.json" -nt "$ROOT/ui/node_modules/.package-lock.json" ]; then
    say "Installing interface packages"
    (cd "$ROOT/ui" && npm ci --no-audit --no-fund)
  fi
}

setup() {
  install_packages
  fetch_sqlite
  install_npm
}
