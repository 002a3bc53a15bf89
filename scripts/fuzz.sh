#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang into build-fuzz/ and runs them.
#   bash scripts/fuzz.sh                 every target, 1,000,000 inputs each
#   bash scripts/fuzz.sh all 20000       every target, 20,000 inputs each
#   bash scripts/fuzz.sh Name_fuzz 5000  one target, 5,000 inputs
# Seeds come from fuzz/corpus/<target>/; new inputs go to a scratch copy, crashes to build-fuzz/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-fuzz}
# clang and its libFuzzer runtime (clang alone does not bring the runtime) beside the usual ones.
"$root/scripts/install-deps.sh" clang libclang-rt-14-dev
CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPATTWICK_FUZZ=ON -DPATTWICK_TESTS=OFF -DPATTWICK_BENCH=OFF
cmake --build "$build" -j "${JOBS:-$(nproc)}"
runs=${2:-1000000}
if [[ $# -ge 1 && $1 != all ]]; then
    targets=("$1")
else
    mapfile -t targets < <(cd "$root/fuzz" && ls *_fuzz.cpp | sed 's/\.cpp$//')
fi
for t in "${targets[@]}"; do
    scratch=$(mktemp -d)
    [[ -d "$root/fuzz/corpus/$t" ]] && cp -r "$root/fuzz/corpus/$t/." "$scratch/"
    echo "== $t: $runs inputs"
    # fuzz/lsan.supp: libpcre's own leak of its group-name list when a compile fails (Debian 12's
    # libpcre3 8.39), which no caller can free; without it fuzzing stops at the first such pattern.
    (cd "$build" && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp" \
        QT_QPA_PLATFORM=offscreen \
        "./$t" -runs="$runs" -max_len=4096 -timeout=10 -rss_limit_mb=4096 "$scratch")
    rm -rf "$scratch"
done
