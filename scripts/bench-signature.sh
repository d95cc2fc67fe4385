#!/usr/bin/env bash
# Runs the bench on each engine command and checks that they all print the same node count
# and that it equals the last "Bench: N" line of the git history (a commit that changes the
# search ends its message with one).
#
#   scripts/bench-signature.sh [COMMAND ...]
#
# Without commands the three builds in build/ are checked. A command may hold words, e.g.
# "wine build/tarnwick.exe"; it is run as COMMAND bench [BENCH_DEPTH]. With BENCH_DEPTH set
# the bench runs at that depth, so only the agreement of the commands is checked.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -eq 0 ]; then
    set -- build/tarnwick build/tarnwick-popcnt build/tarnwick-popcnt-tuned
fi
depth="${BENCH_DEPTH:-}"

signature=""
for cmd in "$@"; do
    read -r -a words <<<"$cmd"
    if ! out=$("${words[@]}" bench $depth 2>&1); then
        printf '%s\n' "$out" >&2
        echo "bench failed: $cmd" >&2
        exit 1
    fi
    nodes=$(printf '%s\n' "$out" | tr -d '\r' | sed -n 's/^Nodes searched: //p')
    speed=$(printf '%s\n' "$out" | tr -d '\r' | sed -n 's/^Time: //p')
    if [ -z "$nodes" ]; then
        echo "no node count from: $cmd" >&2
        exit 1
    fi
    printf '%-36s Nodes searched: %s  (%s)\n' "$cmd" "$nodes" "$speed"
    if [ -z "$signature" ]; then
        signature=$nodes
    elif [ "$nodes" != "$signature" ]; then
        echo "bench signature differs: $nodes ($cmd) != $signature" >&2
        exit 1
    fi
done
echo "Bench: $signature"

if [ -n "$depth" ]; then
    echo "bench at depth $depth: not compared with the history"
    exit 0
fi
expected=""
if git rev-parse --git-dir >/dev/null 2>&1; then
    expected=$(git log -1 --extended-regexp --grep='^Bench: [0-9]+' --format=%B |
        sed -n 's/^Bench: \([0-9][0-9]*\).*/\1/p' | tail -n 1)
fi
if [ -z "$expected" ]; then
    echo "no 'Bench:' line in the git history (a shallow clone?): only the agreement of the builds was checked"
    exit 0
fi
if [ "$expected" != "$signature" ]; then
    echo "bench signature $signature differs from the last 'Bench: $expected' of the history" >&2
    exit 1
fi
echo "matches the last 'Bench:' line of the history"
