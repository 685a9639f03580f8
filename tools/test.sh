#!/usr/bin/env bash
# Builds the tree and runs the whole test suite twice: a normal build (with
# the benchmarks) and a sanitizer build (AddressSanitizer and
# UndefinedBehaviorSanitizer).  X tests need a display: where none is set, a
# private Xvfb is started for the run.  It must not reset when its last
# client leaves: a test that connects meanwhile would be turned away.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

xvfb_pid=""
cleanup() { [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
    for n in $(seq 90 120); do
        if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
            Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
            xvfb_pid=$!
            export DISPLAY=":$n"
            for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
            break
        fi
    done
fi

run_suite() { # build-dir sanitize bench
    cmake -S . -B "$1" -G Ninja -DKX_SANITIZE="$2" -DKX_BENCH="$3" >/dev/null
    cmake --build "$1" -j "$jobs"
    (cd "$1" && ctest --output-on-failure -j "$jobs")
}

echo "== normal build =="
run_suite build OFF ON
echo "== sanitizer build (ASan + UBSan) =="
run_suite build-asan ON OFF
