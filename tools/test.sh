#!/usr/bin/env bash
# Builds the tree and runs the whole test suite twice: a normal build (with
# the benchmarks) and a sanitizer build (AddressSanitizer and
# UndefinedBehaviorSanitizer).  X tests need a display: where none is set, a
# private Xvfb is started for the run.  At the end it prints how long each
# phase took (and, when .ci/run passes KX_DEPS_SECONDS, the package step),
# then one closing line with the cases of both runs.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

. tools/xvfb.sh

phase_names=()
phase_secs=()
passed=0
failed=0
if [ -n "${KX_DEPS_SECONDS:-}" ]; then
    phase_names+=("packages")
    phase_secs+=("$KX_DEPS_SECONDS")
fi

print_phases() {
    local total=0 i
    echo "== time of each phase (${jobs} cores) =="
    for i in "${!phase_names[@]}"; do
        printf '  %-22s %5d s\n' "${phase_names[$i]}" "${phase_secs[$i]}"
        total=$((total + phase_secs[i]))
    done
    printf '  %-22s %5d s\n' "total" "$total"
}

# Runs "$@" as the phase named $1 and records its time, also when it fails.
phase() {
    local name=$1 start=$SECONDS rc=0
    shift
    "$@" || rc=$?
    phase_names+=("$name")
    phase_secs+=($((SECONDS - start)))
    if [ "$rc" -ne 0 ]; then
        print_phases
        exit "$rc"
    fi
}

# ctest's own closing line ("N% tests passed, F tests failed out of T")
# gives the counts that the last line of the run adds up.
run_ctest() { # build-dir
    local log="$1/ctest-summary.log" line total fails
    (cd "$1" && ctest --output-on-failure -j "$jobs") 2>&1 | tee "$log"
    local rc=${PIPESTATUS[0]}
    line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1 || true)
    if [ -n "$line" ]; then
        total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
        fails=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
        passed=$((passed + total - fails))
        failed=$((failed + fails))
    fi
    return "$rc"
}

configure_and_build() { # build-dir sanitize bench
    cmake -S . -B "$1" -G Ninja -DKX_SANITIZE="$2" -DKX_BENCH="$3" >/dev/null || return
    cmake --build "$1" -j "$jobs"
}

echo "== normal build =="
phase "normal build" configure_and_build build OFF ON
phase "normal tests" run_ctest build
echo "== sanitizer build (ASan + UBSan) =="
phase "sanitizer build" configure_and_build build-asan ON OFF
phase "sanitizer tests" run_ctest build-asan
print_phases
echo "ctest: ${passed} passed, ${failed} failed"
