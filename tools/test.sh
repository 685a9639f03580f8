#!/usr/bin/env bash
# Builds the tree and runs the whole test suite twice: a normal build (with
# the benchmarks) and a sanitizer build (AddressSanitizer and
# UndefinedBehaviorSanitizer).  X tests need a display: where none is set, a
# private Xvfb is started for the run.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

. tools/xvfb.sh

run_suite() { # build-dir sanitize bench
    cmake -S . -B "$1" -G Ninja -DKX_SANITIZE="$2" -DKX_BENCH="$3" >/dev/null
    cmake --build "$1" -j "$jobs"
    (cd "$1" && ctest --output-on-failure -j "$jobs")
}

echo "== normal build =="
run_suite build OFF ON
echo "== sanitizer build (ASan + UBSan) =="
run_suite build-asan ON OFF
