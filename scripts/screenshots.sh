#!/usr/bin/env bash
# Installs what is missing, builds, and renders the application's windows into docs/screenshots/
# with factory settings in a settings folder of its own.
#
# Where xvfb-run is installed the windows are shown on a virtual X display (Xvfb) and captured
# from its screen; otherwise, or with SCREENSHOTS_PLATFORM=offscreen, they draw themselves on the
# offscreen platform.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
export XDG_RUNTIME_DIR="$home/runtime"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
platform=${SCREENSHOTS_PLATFORM:-}
if [[ -z $platform ]]; then
    if command -v xvfb-run >/dev/null; then platform=xvfb; else platform=offscreen; fi
fi
case $platform in
xvfb)
    echo "Rendering on a virtual X display (Xvfb)"
    QT_QPA_PLATFORM=xcb xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
        "$build/screenshots" "$root/docs/screenshots"
    ;;
offscreen)
    echo "Rendering on the offscreen platform"
    QT_QPA_PLATFORM=offscreen "$build/screenshots" "$root/docs/screenshots"
    ;;
*)
    echo "SCREENSHOTS_PLATFORM must be xvfb or offscreen" >&2
    exit 2
    ;;
esac
