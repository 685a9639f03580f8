#!/usr/bin/env bash
# check-exports.sh [--exact] LIBRARY LIST...
# Every name of the LISTs (one per line, '#' comments allowed) must be a
# defined, unmangled dynamic symbol of LIBRARY, and no mangled C++ name may be
# exported.  With --exact, LIBRARY may export nothing else either (the
# linker's own section markers aside).
set -euo pipefail
exact=0
if [ "${1:-}" = "--exact" ]; then exact=1; shift; fi
lib=$1; shift
defined=$(nm -D --defined-only "$lib" | awk 'NF >= 3 {print $3}' | sed 's/@.*//' |
          grep -vx -e _init -e _fini -e __bss_start -e _edata -e _end | sort -u)
wanted=$(cat "$@" | sed 's/#.*//' | tr -d ' \t' | grep -v '^$' | sort -u)
status=0
missing=$(comm -13 <(echo "$defined") <(echo "$wanted"))
if [ -n "$missing" ]; then
    echo "missing exports:"; echo "$missing" | sed 's/^/  /'
    status=1
fi
if [ "$exact" -eq 1 ]; then
    extra=$(comm -23 <(echo "$defined") <(echo "$wanted"))
    if [ -n "$extra" ]; then
        echo "exported beyond the interface:"; echo "$extra" | sed 's/^/  /' | head -40
        status=1
    fi
fi
mangled=$(grep '^_Z' <<<"$defined" || true)
if [ -n "$mangled" ]; then
    echo "mangled C++ symbols exported:"; echo "$mangled" | head -20 | sed 's/^/  /'
    status=1
fi
exit $status
