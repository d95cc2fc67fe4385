#!/usr/bin/env python3
"""Makes the opening sets of the strength tests: tests/data/openings/<variant>.epd.

    scripts/make-openings.py --fairy-stockfish PATH [--engine build/tarnwick] [--variant V ...]
        [--count 250] [--seed 2026] [--depth 12] [--margin 60] [--min-plies 6] [--max-plies 8]
        [--jobs 2] [--out tests/data/openings]

Each position is a random line of MIN..MAX plies (uniform among the legal moves, as
fairy-stockfish lists them) from the variant's start position, kept when fairy-stockfish,
searching to DEPTH, scores it within MARGIN centipawns of equal and gives no mate (a search to
depth 6 first leaves out what it scores beyond three times MARGIN), and when
no position kept before has the same placement, holdings, side, castling and en passant.
Every kept position is also set up in the engine (its perft command with --fen) and must give
the same number of legal moves as fairy-stockfish lists: a FEN the engine reads otherwise is
refused, so the files only hold positions the engine reads as meant.

One FEN a line, the six fields; Seirawan holdings in brackets after the placement, White's
pieces first (e.g. [EHeh]). The same seed, depth and fairy-stockfish build give the same
files; the seed of each variant is SEED plus the variant's place in the list below.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from uci_games import Referee  # noqa: E402

VARIANTS = ["normal", "spartan", "seirawan", "berolina"]


def holdings_in_order(fen):
    """Seirawan holdings with White's letters first, each side's letters sorted: [HEhe] -> [EHeh]."""
    if "[" not in fen:
        return fen
    head, rest = fen.split("[", 1)
    inside, tail = rest.split("]", 1)
    white = sorted(c for c in inside if c.isupper())
    black = sorted(c for c in inside if c.islower())
    return head + "[" + "".join(white + black) + "]" + tail


def score_of(referee, fen, depth):
    """fairy-stockfish's score of the position in centipawns for the side to move; None for a mate."""
    e = referee.engine
    e.send("ucinewgame")
    e.sync()
    e.send("position fen " + fen)
    e.send("go depth %d" % depth)
    lines = e.until(lambda l: l.startswith("bestmove"), 600)
    info = [l.split() for l in lines if l.startswith("info") and " score " in l]
    if not info:
        return None
    words = info[-1]
    kind, value = words[words.index("score") + 1], int(words[words.index("score") + 2])
    return value if kind == "cp" else None


def engine_moves(engine, variant, fen):
    """The number of legal moves the engine counts in the position (perft 1)."""
    out = subprocess.run([engine, "perft", "1", "--variant", variant, "--fen", fen], capture_output=True,
                         text=True, timeout=60).stdout
    for line in out.splitlines():
        if line.startswith("Nodes searched:"):
            return int(line.split(":")[1])
    return None


def make_set(variant, args, out, log):
    rng = random.Random(args.seed + VARIANTS.index(variant))
    referee = Referee(args.fairy_stockfish, variant)
    referee.engine.send("setoption name Threads value 1")
    referee.engine.send("setoption name Hash value 16")
    kept, seen, tried, refused = [], set(), 0, 0
    while len(kept) < args.count:
        tried += 1
        moves = []
        for _ in range(rng.randint(args.min_plies, args.max_plies)):
            legal = sorted(referee.legal_moves(moves))
            if not legal:
                break
            moves.append(rng.choice(legal))
        if not referee.legal_moves(moves):
            continue
        fen = holdings_in_order(referee.fen(moves))
        key = " ".join(fen.split()[:4])
        if key in seen:
            continue
        seen.add(key)
        # A shallow search first throws out the many lines that lose a piece, cheaply.
        quick = score_of(referee, fen, min(args.depth, 6))
        if quick is None or abs(quick) > 3 * args.margin:
            continue
        score = score_of(referee, fen, args.depth)
        if score is None or abs(score) > args.margin:
            continue
        if args.engine and engine_moves(args.engine, variant, fen) != len(referee.perft1([], fen)):
            refused += 1
            log("%s: the engine does not read %s as fairy-stockfish does; left out" % (variant, fen))
            continue
        kept.append(fen)
    referee.close()
    with open(os.path.join(out, variant + ".epd"), "w") as f:
        f.write("".join(fen + "\n" for fen in kept))
    log("%s: %d positions from %d random lines (%d the engine read differently)" % (variant, len(kept), tried,
                                                                                 refused))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--fairy-stockfish", default=os.environ.get("FAIRY_STOCKFISH") or shutil.which("fairy-stockfish"))
    ap.add_argument("--engine", default=os.path.join(here, "..", "build", "tarnwick"),
                    help="the engine whose reading of each FEN is checked ('' to skip)")
    ap.add_argument("--variant", action="append", choices=VARIANTS)
    ap.add_argument("--count", type=int, default=250)
    ap.add_argument("--seed", type=int, default=2026)
    ap.add_argument("--depth", type=int, default=12)
    ap.add_argument("--margin", type=int, default=60)
    ap.add_argument("--min-plies", type=int, default=6)
    ap.add_argument("--max-plies", type=int, default=8)
    ap.add_argument("--jobs", type=int, default=2, help="variants made at once (one core each)")
    ap.add_argument("--out", default=os.path.join(here, "..", "tests", "data", "openings"))
    args = ap.parse_args()
    if not args.fairy_stockfish:
        print("fairy-stockfish not found (--fairy-stockfish or $FAIRY_STOCKFISH)", file=sys.stderr)
        return 2
    if args.engine and not os.access(args.engine, os.X_OK):
        print("engine %s not found (make build, or --engine)" % args.engine, file=sys.stderr)
        return 2
    os.makedirs(args.out, exist_ok=True)
    lock = threading.Lock()

    def log(text):
        with lock:
            print(text, flush=True)

    slots = threading.Semaphore(max(1, args.jobs))

    def one(variant):
        with slots:
            make_set(variant, args, args.out, log)

    threads = [threading.Thread(target=one, args=(v,)) for v in args.variant or VARIANTS]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return 0


if __name__ == "__main__":
    sys.exit(main())
