#!/usr/bin/env bash
# Installs what is missing, builds, and renders the application's windows into docs/screenshots/
# on the offscreen platform, with factory settings in a settings folder of its own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    QT_QPA_PLATFORM=offscreen "$build/screenshots" "$root/docs/screenshots"
