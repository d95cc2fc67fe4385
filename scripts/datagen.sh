#!/usr/bin/env bash
# Self-play data for the evaluation's tuner, in all four variants, out of git in tune-data/.
#   scripts/datagen.sh [GAMES_PER_JOB] [JOBS] [NODES]
# Runs JOBS processes at once, spread over the variants in turn, each playing GAMES_PER_JOB
# games at NODES moves searched per move with its own seed, appending to
# tune-data/<variant>.games. Starts from the committed openings of a variant where they
# exist, else from its start position, with random moves after that so no two games repeat.
set -euo pipefail
cd "$(dirname "$0")/.."
games=${1:-2000}
jobs=${2:-4}
nodes=${3:-5000}
tool=build/tarnwick-tune
[ -x "$tool" ] || make tuner >/dev/null
mkdir -p tune-data
variants=(normal spartan seirawan berolina)
seed_base=${DATAGEN_SEED:-$(date +%s)}
pids=()
for ((j = 0; j < jobs; j++)); do
    v=${variants[j % 4]}
    args=(datagen --variant "$v" --games "$games" --nodes "$nodes" --seed $((seed_base + j)))
    if [ -f "tests/data/openings/$v.epd" ]; then args+=(--openings "tests/data/openings/$v.epd"); fi
    "$tool" "${args[@]}" --out "tune-data/$v.games.$j" &
    pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done
for v in "${variants[@]}"; do
    cat tune-data/"$v".games.* >>"tune-data/$v.games" 2>/dev/null && rm -f tune-data/"$v".games.*
    [ -f "tune-data/$v.games" ] && echo "$v: $(wc -l <"tune-data/$v.games") games"
done
