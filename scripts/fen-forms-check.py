#!/usr/bin/env python3
"""Checks tests/data/fen-forms.txt, the Seirawan FEN forms the engine reads, against fairy-stockfish.

Each line of the file is a FEN as an interface writes it (holdings in brackets or after an
eighth slash, gating rights as file letters in the castling field), the FEN fairy-stockfish
prints for it after reading it (its "d" command), and fairy-stockfish's perft 2 count of
the position. This script sets every line's first FEN up in fairy-stockfish and, when it
is given, in the engine, and checks that both count the table's perft 2 (so that both read
the same holdings and gating rights). A fairy-stockfish that prints another FEN for a line
(older versions write every gating letter) is noted, not counted as a mismatch.

    scripts/fen-forms-check.py [--fairy-stockfish PATH] [--engine PATH] [--write]

--write fills the second and third fields from fairy-stockfish instead of checking them.
fairy-stockfish is taken from --fairy-stockfish, else $FAIRY_STOCKFISH, else the PATH.
Exit status 0 when every line agrees, 1 on a mismatch, 2 when fairy-stockfish is missing.
"""
import argparse
import importlib.util
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
TABLE = os.path.join(ROOT, "tests", "data", "fen-forms.txt")


def load_uci_engine():
    """The UCI engine driver of uci-perft-compare.py."""
    spec = importlib.util.spec_from_file_location("uci_perft_compare", os.path.join(HERE, "uci-perft-compare.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module.UciEngine


def shown_fen(engine, fen):
    """The FEN fairy-stockfish's "d" prints after reading fen."""
    engine.send("setoption name UCI_Variant value seirawan")
    engine.send("position fen " + fen)
    engine.send("d")
    shown = [l[5:] for l in engine.sync() if l.startswith("Fen: ")]
    return shown[0] if shown else ""


def perft2(engine, fen):
    return engine.perft("seirawan", "fen " + fen, 2)[1]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--fairy-stockfish", default=os.environ.get("FAIRY_STOCKFISH") or shutil.which("fairy-stockfish"))
    ap.add_argument("--engine", default=os.path.join(ROOT, "build", "tarnwick"))
    ap.add_argument("--write", action="store_true")
    args = ap.parse_args()
    if not args.fairy_stockfish or not os.access(args.fairy_stockfish, os.X_OK):
        print("fairy-stockfish not found: %s" % args.fairy_stockfish, file=sys.stderr)
        return 2
    UciEngine = load_uci_engine()
    theirs = UciEngine(args.fairy_stockfish)
    ours = UciEngine(args.engine) if os.access(args.engine, os.X_OK) else None
    out, faults = [], 0
    try:
        for line in open(TABLE):
            if not line.strip() or line.startswith("#"):
                out.append(line)
                continue
            fields = [f.strip() for f in line.split(" ; ")]
            form = fields[0]
            shown, d2 = shown_fen(theirs, form), perft2(theirs, form)
            if args.write:
                out.append("%s ; fen %s ; D2 %d\n" % (form, shown, d2))
                continue
            problems = []
            if fields[1] != "fen " + shown:
                print("note     fairy-stockfish shows %s" % shown)
            if fields[2] != "D2 %d" % d2:
                problems.append("fairy-stockfish now counts %d" % d2)
            mine = perft2(ours, form) if ours else d2
            if mine != d2:
                problems.append("the engine counts %d, fairy-stockfish %d" % (mine, d2))
            faults += bool(problems)
            print("%-8s %s" % ("MISMATCH" if problems else "ok", form))
            for p in problems:
                print("         " + p)
    finally:
        theirs.close()
        if ours:
            ours.close()
    if args.write:
        with open(TABLE, "w") as f:
            f.writelines(out)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
