#!/usr/bin/env bash
# Runs the bench on each engine command and checks that they all print the same node count
# and that it equals the last "Bench: N" line of the git history (a commit that changes the
# search ends its message with one); outside a git clone (a source tarball) that comparison is
# skipped, and the script says so.
#
#   scripts/bench-signature.sh [COMMAND ...]
#
# Without commands the three builds in build/ are checked and, when build-windows/ holds the
# Windows builds (make windows or make test-windows) and wine is installed, the three .exe
# files under wine too; all six then count every position of tests/data/perft.txt to its
# deepest depth of at most PERFT_LEAVES leaves (default 1000000): the counts must be those of
# the file. A command may hold words, e.g. "wine build/tarnwick.exe"; it is run as
# COMMAND bench [BENCH_DEPTH]. With BENCH_DEPTH set the bench runs at that depth, so only the
# agreement of the commands is checked.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/wine.sh
with_windows=false
if [ $# -eq 0 ]; then
    set -- build/tarnwick build/tarnwick-popcnt build/tarnwick-popcnt-tuned
    windows=(build-windows/tarnwick.exe build-windows/tarnwick-popcnt.exe build-windows/tarnwick-popcnt-tuned.exe)
    if [ -x "${windows[0]}" ] && [ -x "${windows[1]}" ] && [ -x "${windows[2]}" ] && wine_found; then
        with_windows=true
        wine_start
        for exe in "${windows[@]}"; do set -- "$@" "$wine_loader $exe"; done
    else
        echo "(no Windows builds in build-windows/, or no wine: Linux binaries only)"
    fi
fi
commands=("$@")
depth="${BENCH_DEPTH:-}"

# Runs an engine command (its words, then the engine's arguments) with empty standard input and
# prints its output. Wine's loader has been seen to fail an assertion of ld.so as the program
# exits ("Inconsistency detected by ld.so: dl-fini.c"), after the program printed all it had to:
# a run under wine that fails gets one more try.
run_engine()
{
    local out tries=1 try
    if [ -n "$wine_loader" ] && [ "$1" = "$wine_loader" ]; then tries=2; fi
    for ((try = 1; try <= tries; try++)); do
        if out=$("$@" </dev/null 2>&1); then
            printf '%s\n' "$out"
            return 0
        fi
        if [ "$try" -lt "$tries" ]; then printf 'failed under wine, tried again: %s\n' "$*" >&2; fi
    done
    printf '%s\n' "$out"
    return 1
}

signature=""
for cmd in "${commands[@]}"; do
    read -r -a words <<<"$cmd"
    if ! out=$(run_engine "${words[@]}" bench $depth); then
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
    printf '%-40s Nodes searched: %s  (%s)\n' "$cmd" "$nodes" "$speed"
    if [ -z "$signature" ]; then
        signature=$nodes
    elif [ "$nodes" != "$signature" ]; then
        echo "bench signature differs: $nodes ($cmd) != $signature" >&2
        exit 1
    fi
done
echo "Bench: $signature"

if $with_windows; then
    # variant|moves|fen|depth|count per position: the deepest depth within the leaf limit.
    limit=${PERFT_LEAVES:-1000000}
    positions=$(awk -F' ; ' -v limit="$limit" '
        /^#/ || NF < 4 { next }
        {
            moves = $2; sub(/^moves /, "", moves)
            fen = $3; sub(/^fen /, "", fen)
            best = ""
            for (i = 4; i <= NF; i++)
                if ($i ~ /^D[0-9]+ [0-9]+$/) {
                    split($i, d, " ")
                    if (d[2] + 0 <= limit) best = substr(d[1], 2) "|" d[2]
                }
            if (best != "") print $1 "|" moves "|" fen "|" best
        }' tests/data/perft.txt)
    checked=0
    while IFS='|' read -r variant moves fen perft_depth count; do
        if [ "$moves" = "-" ]; then where=(--fen "$fen"); else where=(--moves "$moves"); fi
        for cmd in "${commands[@]}"; do
            read -r -a words <<<"$cmd"
            if ! out=$(run_engine "${words[@]}" perft "$perft_depth" --variant "$variant" "${where[@]}"); then
                printf '%s\n' "$out" >&2
                echo "perft failed: $cmd $variant depth $perft_depth (${where[*]})" >&2
                exit 1
            fi
            nodes=$(printf '%s\n' "$out" | tr -d '\r' | sed -n 's/^Nodes searched: //p')
            if [ "$nodes" != "$count" ]; then
                echo "perft differs: $cmd $variant depth $perft_depth (${where[*]}): $nodes, the file says $count" >&2
                exit 1
            fi
        done
        checked=$((checked + 1))
    done <<<"$positions"
    echo "Perft: $checked positions of tests/data/perft.txt, the same counts on all ${#commands[@]} binaries"
fi

if [ -n "$depth" ]; then
    echo "bench at depth $depth: not compared with the history"
    exit 0
fi
# Only the history of this tree counts: a source tarball unpacked inside another clone has none.
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" != "$(pwd -P)" ]; then
    echo "not a git clone (a source tarball?): no history to compare with; only the agreement of the builds was checked"
    exit 0
fi
expected=$(git log -1 --extended-regexp --grep='^Bench: [0-9]+' --format=%B |
    sed -n 's/^Bench: \([0-9][0-9]*\).*/\1/p' | tail -n 1)
if [ -z "$expected" ]; then
    echo "no 'Bench:' line in the git history (a shallow clone?): only the agreement of the builds was checked"
    exit 0
fi
if [ "$expected" != "$signature" ]; then
    echo "bench signature $signature differs from the last 'Bench: $expected' of the history" >&2
    exit 1
fi
echo "matches the last 'Bench:' line of the history"
