#!/usr/bin/env bash
# Installs what is missing, builds the application (only it: no tests, no benchmarks) and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Without a display the program cannot start: say so now, not after the build.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    echo "run.sh: Pattwick needs a display (X11 or Wayland) and none is set (DISPLAY, WAYLAND_DISPLAY); without one, run the tests headless with: bash scripts/test.sh" >&2
    exit 1
fi
# A local X display that is set but not there (a stale DISPLAY) stops it as surely.
if [[ -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" && "${DISPLAY:-}" =~ ^:([0-9]+) &&
      ! -S "/tmp/.X11-unix/X${BASH_REMATCH[1]}" ]]; then
    echo "run.sh: Pattwick needs a display and DISPLAY=$DISPLAY is not running; without one, run the tests headless with: bash scripts/test.sh" >&2
    exit 1
fi
"$root/scripts/install-deps.sh"
TARGETS=pattwick "$root/scripts/build.sh"
# Qt wants a private runtime folder; a root shell without a login session has none.
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
    export XDG_RUNTIME_DIR="/tmp/runtime-$(id -u)"
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
fi
exec "${BUILD_DIR:-$root/build}/pattwick" "$@"
