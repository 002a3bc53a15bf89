#!/usr/bin/env bash
# Installs what is missing, builds and runs every test headless.
# Extra arguments go to CMake (e.g. -DPATTWICK_SANITIZE=ON); JOBS sets the parallel compile jobs
# and the tests run at once.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DPATTWICK_TEST_FILTER= "$@"
# Qt wants a private runtime folder; a root shell without a login session has none.
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
    export XDG_RUNTIME_DIR="/tmp/runtime-$(id -u)"
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
fi
export QT_QPA_PLATFORM=offscreen
cd "${BUILD_DIR:-$root/build}"
ctest --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 300
