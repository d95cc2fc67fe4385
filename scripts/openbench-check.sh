#!/usr/bin/env bash
# Runs the steps an OpenBench worker takes with the engine, on a copy of this source tree:
#   1. builds it with  make EXE=NAME CXX=COMPILER  for each compiler of OPENBENCH_CXX that is
#      installed (default "g++ clang++"),
#   2. starts COPIES (default: 4, at most the number of cores) "./NAME bench" at once,
#   3. reads each output with the worker's two regular expressions, from the last line up:
#      every character that is no letter, digit or blank becomes a blank, the line is upper-cased,
#      and the first match of  ([0-9]+ NODES)|(NODES[ ]+[0-9]+)  and of  ([0-9]+ NPS)|(NPS[ ]+[0-9]+)
#      gives the bench and the speed,
#   4. checks that every copy read the same node count, that it is the "Nodes searched:" count
#      make bench-signature reads, and that the speed is above zero,
#   5. checks the UCI options the worker sets (Threads, Hash) and a search after setting them.
# Prints one line per copy and the time each bench took (the worker wants it within 60 s on its
# machines; a loaded machine here is no measure of that, so the time is reported, not judged).
#   scripts/openbench-check.sh [COPIES]
set -euo pipefail
cd "$(dirname "$0")/.."
copies=${1:-$(n=$(nproc 2>/dev/null || echo 4); echo $((n < 4 ? n : 4)))}
compilers=${OPENBENCH_CXX:-g++ clang++}
. scripts/check-helpers.sh

# The worker's reading of a bench output (stdin): prints "BENCH NPS", or nothing for either
# that it does not find.
parse_bench() {
    python3 -c '
import re, sys
nps = bench = None
for line in sys.stdin.read().strip().split("\n")[::-1]:
    line = re.sub(r"[^a-zA-Z0-9 ]+", " ", line)
    re_nps = re.search(r"([0-9]+ NPS)|(NPS[ ]+[0-9]+)", line.upper())
    re_bench = re.search(r"([0-9]+ NODES)|(NODES[ ]+[0-9]+)", line.upper())
    if not nps and re_nps:
        nps = re_nps.group()
    if not bench and re_bench:
        bench = re_bench.group()
print(re.sub(r"[^0-9]", "", bench) if bench else "-", re.sub(r"[^0-9]", "", nps) if nps else "-")
'
}

# The worker's UCI set-up of ENGINE: the options it sets, a search; prints the engine's lines up
# to its bestmove (input stays open until then).
uci_session() {
    python3 - "$1" <<'PY'
import subprocess, sys
engine = subprocess.Popen([sys.argv[1]], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
def send(line):
    engine.stdin.write(line + "\n")
    engine.stdin.flush()
def until(prefix):
    for line in engine.stdout:
        print(line.rstrip("\n"))
        if line.startswith(prefix):
            return
    sys.exit("the engine ended before " + prefix)
send("uci"); until("uciok")
send("setoption name Threads value 2"); send("setoption name Hash value 16")
send("isready"); until("readyok")
send("position startpos moves e2e4"); send("go depth 6"); until("bestmove")
send("quit")
engine.wait(timeout=30)
PY
}

# A fresh source folder, as the worker downloads it: the tracked files without build output.
src="$work/src"
mkdir -p "$src"
tar -C . --exclude='./build' --exclude='./build-*' --exclude=./dist --exclude=./.git --exclude=./matches \
    --exclude=./tune-data --exclude=./web/engine --exclude=./web/node_modules -cf - . |
    tar -C "$src" -xf -

built=0
for cxx in $compilers; do
    if ! command -v "$cxx" >/dev/null; then
        echo "($cxx is not installed: skipped)"
        continue
    fi
    name="tarnwick-ob-$(echo "$cxx" | tr -c 'a-zA-Z0-9+\n' '_')"
    echo "== make EXE=$name CXX=$cxx"
    if ! make -C "$src" --no-print-directory EXE="$name" CXX="$cxx" JOBS="${JOBS:-4}" >"$work/make-$name.log" 2>&1; then
        tail -n 30 "$work/make-$name.log" >&2
        fail "make EXE=$name CXX=$cxx"
        continue
    fi
    [ -x "$src/$name" ] || { fail "make EXE=$name left no executable $name"; continue; }
    built=$((built + 1))

    echo "== $copies copies of ./$name bench at once"
    pids=()
    for i in $(seq 1 "$copies"); do
        (cd "$src" && start=$(date +%s%N) && ./"$name" bench >"$work/bench-$name-$i.out" 2>&1 </dev/null &&
            echo $(( ($(date +%s%N) - start) / 1000000 )) >"$work/bench-$name-$i.ms")&
        pids+=($!)
    done
    for i in "${!pids[@]}"; do
        wait "${pids[$i]}" || fail "./$name bench, copy $((i + 1)), failed"
    done
    first=""
    for i in $(seq 1 "$copies"); do
        out="$work/bench-$name-$i.out"
        read -r bench nps < <(parse_bench <"$out")
        signature=$(sed -n 's/^Nodes searched: //p' "$out")
        ms=$(cat "$work/bench-$name-$i.ms" 2>/dev/null || echo '?')
        printf '  copy %d: bench %s, nps %s, %s ms; last line: %s\n' "$i" "$bench" "$nps" "$ms" "$(tail -n 1 "$out")"
        [ "$bench" != "-" ] || fail "copy $i: the worker finds no node count"
        [ "$nps" != "-" ] && [ "$nps" -gt 0 ] 2>/dev/null || fail "copy $i: the worker finds no speed above zero"
        [ "$bench" = "$signature" ] || fail "copy $i: the worker reads $bench, \"Nodes searched:\" says $signature"
        [ -z "$first" ] && first=$bench
        [ "$bench" = "$first" ] || fail "copy $i: bench $bench differs from copy 1's $first"
    done

    echo "== UCI options of ./$name"
    uci=$(uci_session "$src/$name" || true)
    for want in '^option name Threads type spin ' '^option name Hash type spin ' '^uciok$' '^readyok$' '^bestmove [a-h][1-8][a-h][1-8]'; do
        printf '%s\n' "$uci" | grep -Eq "$want" || fail "UCI: no line matching $want"
    done
    printf '%s\n' "$uci" | grep -E '^(option name (Threads|Hash) |bestmove )' | sed 's/^/  /'
    printf '%s\n' "$uci" | grep -q '^info string' && fail "UCI: $(printf '%s\n' "$uci" | grep '^info string' | head -1)"
done
[ "$built" -gt 0 ] || fail "no compiler of \"$compilers\" is installed"
finish "OpenBench steps"
