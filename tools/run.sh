#!/usr/bin/env bash
# Builds the program and runs its main job: the launcher orvo starts, creates
# the application, loads the plug-ins of build/plugins, opens its window, and
# with "-render" reports what it loaded and shuts down in order.  Where no
# display is set, a private Xvfb serves it.  Extra arguments go to orvo.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja >/dev/null
# The launcher and the plug-ins only: the tests and benchmarks are not needed
# to run it.
cmake --build build -j "$(nproc)" --target programs

. tools/xvfb.sh

build/main/orvo -render -plugins build/plugins "$@"
