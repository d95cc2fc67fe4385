#!/usr/bin/env bash
# Perft throughput of the three builds on the start positions of the four variants, then
# normal-chess perft 6 beside fairy-stockfish (timed here: its perft prints no time).
#   scripts/bench-perft.sh            build/ is (re)built in release mode first
#   FAIRY_STOCKFISH=/path/to/engine   another fairy-stockfish binary
#   BENCH_RUNS=N                      runs per measurement, the fastest counts (default 3)
# Figures depend on the machine and its load; the best of several runs is less noisy.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs" --target tarnwick tarnwick-popcnt tarnwick-popcnt-tuned >/dev/null

binaries=(tarnwick tarnwick-popcnt tarnwick-popcnt-tuned)
# variant and depth; each start position at a depth of a few seconds.
positions=("normal 6" "spartan 5" "seirawan 5" "berolina 5")
fsf=${FAIRY_STOCKFISH:-/usr/games/fairy-stockfish}
runs=${BENCH_RUNS:-3}

now_ms() { echo $(($(date +%s%N) / 1000000)); }
nodes_of() { sed -n 's/^Nodes searched: *\([0-9]*\).*/\1/p' | tail -n 1; }

# best_run COMMAND...: runs the command $runs times; sets best_ms (fastest wall-clock run)
# and nodes (its node count).
best_run()
{
    best_ms=""
    for ((i = 0; i < runs; i++)); do
        local start ms
        start=$(now_ms)
        nodes=$("$@" | nodes_of)
        ms=$(($(now_ms) - start))
        if [ -z "$best_ms" ] || [ "$ms" -lt "$best_ms" ]; then best_ms=$ms; fi
    done
}
fsf_perft6() { printf 'uci\nposition startpos\ngo perft 6\nquit\n' | "$fsf" 2>/dev/null; }
rate() { awk -v n="$1" -v ms="$2" 'BEGIN { if (ms < 1) ms = 1; printf "%.0f", n * 1000 / ms }'; }

declare -A normal6_ms
normal6_nodes=""

echo "start positions, best of $runs runs (wall-clock time of the whole process):"
printf '%-9s %5s %12s  %-22s %9s %12s\n' variant depth nodes binary ms nodes/s
for p in "${positions[@]}"; do
    read -r variant depth <<<"$p"
    for b in "${binaries[@]}"; do
        best_run "build/$b" perft "$depth" --variant "$variant"
        ms=$best_ms
        printf '%-9s %5s %12s  %-22s %9s %12s\n' "$variant" "$depth" "$nodes" "$b" "$ms" "$(rate "$nodes" "$ms")"
        if [ "$variant" = normal ] && [ "$depth" = 6 ]; then
            normal6_ms[$b]=$ms
            normal6_nodes=$nodes
        fi
    done
done

echo
echo "normal chess, start position, perft 6 (wall-clock time of the whole process, best of $runs):"
if [ ! -x "$fsf" ]; then
    echo "fairy-stockfish not found at $fsf: comparison skipped"
    exit 0
fi
best_run fsf_perft6
fsf_nodes=$nodes
fsf_ms=$best_ms
fsf_rate=$(rate "$fsf_nodes" "$fsf_ms")
printf '%-22s %12s nodes %9s ms %12s nodes/s\n' fairy-stockfish "$fsf_nodes" "$fsf_ms" "$fsf_rate"
for b in "${binaries[@]}"; do
    r=$(rate "$normal6_nodes" "${normal6_ms[$b]}")
    printf '%-22s %12s nodes %9s ms %12s nodes/s  %sx fairy-stockfish\n' "$b" "$normal6_nodes" "${normal6_ms[$b]}" \
        "$r" "$(awk -v a="$r" -v b="$fsf_rate" 'BEGIN { printf "%.2f", a / b }')"
done
[ "$fsf_nodes" = "$normal6_nodes" ] || echo "warning: node counts differ ($normal6_nodes against $fsf_nodes)"
