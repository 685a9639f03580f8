#!/usr/bin/env bash
# check-exports.sh LIBRARY LIST: every name of LIST (one per line, '#'
# comments allowed) must be a defined, unmangled dynamic symbol of LIBRARY.
set -euo pipefail
lib=$1 list=$2
defined=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort -u)
missing=0
while read -r name; do
    name=${name%%#*}
    name=$(echo "$name" | tr -d '[:space:]')
    [ -n "$name" ] || continue
    if ! grep -qx -- "$name" <<<"$defined"; then
        echo "missing export: $name"
        missing=1
    fi
done <"$list"
mangled=$(grep -c '^_Z' <<<"$defined" || true)
if [ "$mangled" -ne 0 ]; then
    echo "mangled C++ symbols exported:"
    grep '^_Z' <<<"$defined" | head -20
    missing=1
fi
exit $missing
