#!/usr/bin/env bash
# Installs what is missing, builds the application (only it: no tests, no benchmarks) and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
TARGETS=pattwick "$root/scripts/build.sh"
exec "${BUILD_DIR:-$root/build}/pattwick" "$@"
