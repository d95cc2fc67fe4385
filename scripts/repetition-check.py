#!/usr/bin/env python3
"""Compares the engine's repetition claims with Fairy-Stockfish's repetition rule.

    scripts/repetition-check.py --engine build/tarnwick --fsf PATH/fairy-stockfish \\
        [--lines 40] [--plies 48] [--seed 1] [--variant chess|seirawan|both]

For every line (a few fixed lines that lose castling, gating and en-passant rights, then
random lines that shuffle pieces back and forth) and every position along it, the engine
is asked to move in force mode at depth 1: it claims "Draw by repetition rule" or moves.
Fairy-Stockfish's rule is read from its position keys (the `d` command): a position repeats
when an earlier position of the same side to move within its fifty-move counter has the same
key, and the third occurrence is a draw. The fixed lines are printed as a table of the first
claim by placement only (pieces, holdings, side to move), by Fairy-Stockfish and by the
engine; every disagreement on a random line is printed. The exit status is 1 when the
engine claims on a random line where Fairy-Stockfish does not (the engine is stricter where
it counts gating rights, which Fairy-Stockfish's key leaves out).
"""
import argparse
import random
import subprocess
import sys

FIXED_LINES = [
    # (name, variant, fen or None for the start position, moves)
    ("castling rights lost (rooks, then kings)", "chess",
     "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1",
     "h1g1 h8g8 g1h1 g8h8 a1b1 a8b8 b1a1 b8a8 e1f1 e8f8 f1e1 f8e8 e1f1 e8f8 f1e1 f8e8"),
    ("rook moves after the king lost its rights", "chess",
     "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1",
     "e1f1 e8f8 f1e1 f8e8 h1g1 h8g8 g1h1 g8h8 h1g1 h8g8 g1h1 g8h8"),
    ("en passant possible only the first time", "chess",
     "4k3/8/8/8/4p3/8/3P4/4K1N1 w - - 0 1",
     "d2d4 e8d8 g1f3 d8e8 f3g1 e8d8 g1f3 d8e8 f3g1 e8d8 g1f3 d8e8 f3g1"),
    ("en passant that would expose the king", "chess",
     "8/8/8/8/k3p2R/8/3P4/4K1N1 w - - 0 1",
     "d2d4 a4a5 g1f3 a5a4 f3g1 a4a5 g1f3 a5a4 f3g1 a4a5 g1f3 a5a4 f3g1"),
    ("a true threefold", "chess", None, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8"),
    ("gating rights lost", "seirawan", None,
     "b1c3 b8c6 c3b1 c6b8 b1c3 b8c6 c3b1 c6b8 b1c3 b8c6 c3b1 c6b8"),
    ("castling and gating rights lost", "seirawan",
     "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R[EHeh] w KQkq - 0 1",
     "h1g1 h8g8 g1h1 g8h8 h1g1 h8g8 g1h1 g8h8 h1g1 h8g8 g1h1 g8h8"),
]


class Fsf:
    def __init__(self, path):
        self.p = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.ask("uci", "uciok")

    def read_until(self, last):
        """The lines up to the first one for which last(line) holds, that one included."""
        lines = []
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError("fairy-stockfish ended")
            lines.append(line.rstrip("\n"))
            if last(lines[-1]):
                return lines

    def ask(self, text, until="readyok"):
        self.p.stdin.write(text + "\n" + ("isready\n" if until == "readyok" else ""))
        self.p.stdin.flush()
        return self.read_until(lambda line: line == until)[:-1]

    def set_variant(self, variant):
        self.ask("setoption name UCI_Variant value " + variant)
        self.ask("ucinewgame")

    def position(self, fen, moves):
        self.ask("position " + ("fen " + fen if fen else "startpos") + (" moves " + " ".join(moves) if moves else ""))

    def key_and_fifty(self):
        """The position key its repetition test compares, the fifty-move counter, and the
        placement (pieces, holdings, side to move) without any rights.

        `d` shows the key as the hash table uses it: from a counter of 14 on it is mixed with
        the counter's bucket of 8 plies, which the repetition test does not do; that is undone.
        """
        key = fen = None
        for line in self.ask("d"):
            if line.startswith("Key: "):
                key = int(line[5:], 16)
            elif line.startswith("Fen: "):
                fen = line[5:]
        fields = fen.split()
        fifty = int(fields[-2])
        if fifty >= 14:
            key ^= ((fifty - 14) // 8 * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        return key, fifty, fields[0] + " " + fields[1]

    def legal_moves(self):
        # perft answers after "readyok": read up to its total.
        self.p.stdin.write("go perft 1\n")
        self.p.stdin.flush()
        lines = self.read_until(lambda line: line.startswith("Nodes searched"))
        return [line.split(":")[0] for line in lines if ": " in line and not line.startswith("Nodes")]


def third_occurrence(keys, fifties):
    """Whether the last position stands for the third time: two earlier positions of the
    same side to move within the fifty-move counter have its key."""
    n = len(keys) - 1
    count = 0
    for j in range(n - 2, max(-1, n - fifties[n] - 1), -2):
        if keys[j] == keys[n]:
            count += 1
    return count >= 2


def engine_claims(engine, variant, fen, moves):
    lines = ["xboard", "new" if variant == "chess" else "variant " + variant]
    lines += ["force"]
    if fen:
        lines.append("setboard " + fen)
    lines += list(moves) + ["sd 1", "go", "quit"]
    out = subprocess.run([engine], input="\n".join(lines) + "\n", capture_output=True, text=True, timeout=60).stdout
    if "Illegal move" in out:
        raise RuntimeError("engine refused a move of " + " ".join(moves) + ":\n" + out)
    return "Draw by repetition rule" in out


def check_line(fsf, engine, name, variant, fen, moves, report):
    """Compares at every position of the line. Returns the disagreements as two counts: the
    engine claims where Fairy-Stockfish does not, and the other way round."""
    fsf.set_variant(variant)
    keys, placements, fifties = [], [], []
    claims = {"placement only": [], "fairy-stockfish": [], "engine": []}
    engine_only = fsf_only = 0
    for n in range(len(moves) + 1):
        fsf.position(fen, moves[:n])
        key, fifty, placement = fsf.key_and_fifty()
        keys.append(key)
        placements.append(placement)
        fifties.append(fifty)
        theirs = third_occurrence(keys, fifties)
        ours = engine_claims(engine, variant, fen, moves[:n])
        for what, claimed in (("placement only", third_occurrence(placements, fifties)),
                              ("fairy-stockfish", theirs), ("engine", ours)):
            if claimed:
                claims[what].append(n)
        if theirs != ours:
            engine_only += ours
            fsf_only += theirs
            if not report:
                print("DISAGREE %s (%s) after %s: fairy-stockfish %s, engine %s" %
                      (name, variant, " ".join(moves[:n]) or "(start)", theirs, ours))
    if report:
        first = lambda what: str(claims[what][0]) if claims[what] else "-"
        print("| %s | %s | %d | %s | %s | %s |" % (name, variant, len(moves), first("placement only"),
                                                  first("fairy-stockfish"), first("engine")))
    return engine_only, fsf_only


def random_line(fsf, variant, fen, plies, rng):
    """Mostly quiet shuffles and their returns, so that positions come back."""
    fsf.set_variant(variant)
    moves = []
    for _ in range(plies):
        fsf.position(fen, moves)
        legal = fsf.legal_moves()
        if not legal:
            break
        back = moves[-2][2:4] + moves[-2][0:2] if len(moves) >= 2 else None
        if back in legal and rng.random() < 0.6:
            moves.append(back)
            continue
        quiet = [m for m in legal if len(m) == 4]
        moves.append(rng.choice(quiet if quiet and rng.random() < 0.9 else legal))
    return moves


def main():
    a = argparse.ArgumentParser()
    a.add_argument("--engine", required=True)
    a.add_argument("--fsf", required=True)
    a.add_argument("--lines", type=int, default=40)
    a.add_argument("--plies", type=int, default=48)
    a.add_argument("--seed", type=int, default=1)
    a.add_argument("--variant", default="both", choices=["chess", "seirawan", "both"])
    args = a.parse_args()
    fsf = Fsf(args.fsf)
    print("First ply at which the third occurrence is claimed:")
    print("| line | variant | plies | placement only | fairy-stockfish | engine |")
    print("|---|---|---|---|---|---|")
    for name, variant, fen, moves in FIXED_LINES:
        check_line(fsf, args.engine, name, variant, fen, moves.split(), True)
    engine_only = fsf_only = 0
    rng = random.Random(args.seed)
    variants = ["chess", "seirawan"] if args.variant == "both" else [args.variant]
    starts = {"chess": [None, "r3k2r/ppp2ppp/8/3pP3/8/8/PPP2PPP/R3K2R w KQkq d6 0 1"],
              "seirawan": [None, "r3k2r/ppp2ppp/8/8/8/8/PPP2PPP/R3K2R[EHeh] w KQkq - 0 1"]}
    positions = 0
    for i in range(args.lines):
        variant = variants[i % len(variants)]
        fen = starts[variant][(i // len(variants)) % 2]
        moves = random_line(fsf, variant, fen, args.plies, rng)
        positions += len(moves) + 1
        e, f = check_line(fsf, args.engine, "random line %d" % (i + 1), variant, fen, moves, False)
        engine_only += e
        fsf_only += f
    print("Random lines: %d lines, %d positions; the engine claims where fairy-stockfish does not: %d; "
          "fairy-stockfish claims where the engine does not: %d" % (args.lines, positions, engine_only, fsf_only))
    return 1 if engine_only else 0


if __name__ == "__main__":
    sys.exit(main())
