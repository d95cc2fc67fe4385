#!/usr/bin/env bash
# Runs the bench on all three binaries and checks that they print the same node signature.
# When build-windows/ holds the Windows builds (make windows or make test-windows) and wine
# is installed, the three .exe files run the bench under wine too, and all six binaries
# count every position of tests/data/perft.txt to its deepest depth of at most PERFT_LEAVES
# leaves (default 1000000): the counts must be those of the file.
#   scripts/bench-signature.sh [DEPTH]
set -euo pipefail
cd "$(dirname "$0")/.."
depth="${1:-}"

binaries=(build/tarnwick build/tarnwick-popcnt build/tarnwick-popcnt-tuned)
windows=(build-windows/tarnwick.exe build-windows/tarnwick-popcnt.exe build-windows/tarnwick-popcnt-tuned.exe)
. scripts/wine.sh
run=()  # the command that starts a binary: nothing, or wine
with_windows=false
if [ -x "${windows[0]}" ] && [ -x "${windows[1]}" ] && [ -x "${windows[2]}" ] && wine_found; then
    with_windows=true
    wine_start
    binaries+=("${windows[@]}")
else
    echo "(no Windows builds in build-windows/, or no wine: Linux binaries only)"
fi

start() { case "$1" in *.exe) wine_run "$@" ;; *) "$@" ;; esac; }

signature=""
for bin in "${binaries[@]}"; do
    out=$(start "$bin" bench $depth </dev/null)
    nodes=$(printf '%s\n' "$out" | sed -n 's/^Nodes searched: //p')
    speed=$(printf '%s\n' "$out" | sed -n 's/^Time: //p')
    printf '%-40s Nodes searched: %s  (%s)\n' "$bin" "$nodes" "$speed"
    if [ -z "$signature" ]; then
        signature=$nodes
    elif [ "$nodes" != "$signature" ]; then
        echo "bench signature differs: $nodes != $signature" >&2
        exit 1
    fi
done
echo "Bench: $signature"

$with_windows || exit 0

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
    if [ "$moves" = "-" ]; then set -- --fen "$fen"; else set -- --moves "$moves"; fi
    for bin in "${binaries[@]}"; do
        nodes=$(start "$bin" perft "$perft_depth" --variant "$variant" "$@" </dev/null | sed -n 's/^Nodes searched: //p')
        if [ "$nodes" != "$count" ]; then
            echo "perft differs: $bin $variant depth $perft_depth ($*): $nodes, the file says $count" >&2
            exit 1
        fi
    done
    checked=$((checked + 1))
done <<<"$positions"
echo "Perft: $checked positions of tests/data/perft.txt, the same counts on all ${#binaries[@]} binaries"
