#!/usr/bin/env bash
# Runs the bench on all three binaries and checks that they print the same node signature.
set -euo pipefail
cd "$(dirname "$0")/.."
depth="${1:-}"
signature=""
for bin in build/tarnwick build/tarnwick-popcnt build/tarnwick-popcnt-tuned; do
    out=$("$bin" bench $depth)
    nodes=$(printf '%s\n' "$out" | sed -n 's/^Nodes searched: //p')
    speed=$(printf '%s\n' "$out" | sed -n 's/^Time: //p')
    printf '%-30s Nodes searched: %s  (%s)\n' "$bin" "$nodes" "$speed"
    if [ -z "$signature" ]; then
        signature=$nodes
    elif [ "$nodes" != "$signature" ]; then
        echo "bench signature differs: $nodes != $signature" >&2
        exit 1
    fi
done
echo "Bench: $signature"
