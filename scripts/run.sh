#!/usr/bin/env bash
# Installs what is missing, builds the application (only it: no tests, no benchmarks) and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
TARGETS=pattwick "$root/scripts/build.sh"
# Qt wants a private runtime folder; a root shell without a login session has none.
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
    export XDG_RUNTIME_DIR="/tmp/runtime-$(id -u)"
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
fi
exec "${BUILD_DIR:-$root/build}/pattwick" "$@"
