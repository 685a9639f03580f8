#!/usr/bin/env bash
# Builds the program and runs its main job.  The launcher does not exist yet:
# this builds the libraries and says what was built.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"
echo "Built:"
find build -name 'lib*.so' -printf '  %p\n' | sort
echo "The launcher orvo is not built yet; there is no program to run."
