#!/usr/bin/env python3
"""Compares the engine's UCI move lists and perft counts with fairy-stockfish's.

For every position of tests/data/perft.txt (all four variants), both engines run in UCI
mode: "go perft 1" must list the same move texts, and "go perft DEPTH" the same counts
per root move and in total.

    scripts/uci-perft-compare.py [--fairy-stockfish PATH] [--engine PATH] [--depth N]
                                 [--from-fen] [--positions FILE]

fairy-stockfish is taken from --fairy-stockfish, else $FAIRY_STOCKFISH, else the PATH.
Exit status 0 when every position agrees, 1 on a mismatch, 2 when an engine is missing.
"""
import argparse
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
from uci_games import Uci  # noqa: E402

# A deep perft of a large position takes a while; the wrapper's reads need a bound.
PERFT_TIMEOUT = 3600
UCI_NAMES = {"normal": "chess", "spartan": "spartan", "seirawan": "seirawan", "berolina": "berolina"}


class UciEngine(Uci):
    """A UCI engine (the shared wrapper of the match scripts) that also counts perft."""

    def perft(self, variant, position, depth):
        self.send("setoption name UCI_Variant value " + variant)
        self.send("position " + position)
        self.sync()
        self.send("go perft %d" % depth)
        lines = self.until(lambda l: l.startswith("Nodes searched"), PERFT_TIMEOUT)
        counts = {}
        for l in lines:
            if ": " in l and not l.startswith(("info", "Nodes")):
                move, n = l.split(": ", 1)
                counts[move.strip()] = int(n)
        return counts, int(lines[-1].split(":")[1])


def read_positions(path, from_fen):
    positions = []
    for line in open(path):
        if not line.strip() or line.startswith("#"):
            continue
        fields = [f.strip() for f in line.split(" ; ")]
        variant = fields[0]
        moves = fields[1][len("moves "):]
        fen = fields[2][len("fen "):]
        note = next((f for f in fields if f.startswith("note ")), "")
        if from_fen:
            position = "fen " + fen
        elif "fen-only" in note or moves == "-":
            position = "fen " + fen if "fen-only" in note else "startpos"
        else:
            position = "startpos moves " + moves
        positions.append((variant, position, note[5:]))
    return positions


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--fairy-stockfish", default=os.environ.get("FAIRY_STOCKFISH") or shutil.which("fairy-stockfish"))
    ap.add_argument("--engine", default=os.path.join(ROOT, "build", "tarnwick"))
    ap.add_argument("--depth", type=int, default=3)
    ap.add_argument("--from-fen", action="store_true",
                    help="set every position up from its FEN instead of the start position and moves")
    ap.add_argument("--positions", default=os.path.join(ROOT, "tests", "data", "perft.txt"))
    args = ap.parse_args()
    for name, path in (("fairy-stockfish", args.fairy_stockfish), ("engine", args.engine)):
        if not path or not os.access(path, os.X_OK):
            print("%s not found: %s" % (name, path), file=sys.stderr)
            return 2

    ours, theirs = UciEngine(args.engine), UciEngine(args.fairy_stockfish)
    faults = 0
    per_variant = {}
    try:
        for variant, position, note in read_positions(args.positions, args.from_fen):
            uci_variant = UCI_NAMES[variant]
            a1, _ = ours.perft(uci_variant, position, 1)
            b1, _ = theirs.perft(uci_variant, position, 1)
            an, at = ours.perft(uci_variant, position, args.depth)
            bn, bt = theirs.perft(uci_variant, position, args.depth)
            problems = []
            if set(a1) != set(b1):
                only_ours = sorted(set(a1) - set(b1))
                only_theirs = sorted(set(b1) - set(a1))
                problems.append("perft 1 texts differ: only ours %s, only fairy-stockfish %s" % (only_ours, only_theirs))
            if at != bt or an != bn:
                diff = sorted(m for m in set(an) | set(bn) if an.get(m) != bn.get(m))
                problems.append("perft %d: %d vs %d, moves differing %s" % (args.depth, at, bt, diff[:10]))
            count = per_variant.setdefault(variant, [0, 0])
            count[0] += 1
            status = "ok" if not problems else "MISMATCH"
            if problems:
                faults += 1
                count[1] += 1
            print("%-8s %-9s perft1 %3d moves  perft%d %10d  %s" % (status, variant, len(a1), args.depth, at,
                                                                   note or position[:60]))
            for p in problems:
                print("         " + p)
    finally:
        ours.close()
        theirs.close()
    for variant, (n, bad) in per_variant.items():
        print("%-9s %3d positions, %d mismatches" % (variant, n, bad))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
