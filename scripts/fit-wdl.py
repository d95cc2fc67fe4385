#!/usr/bin/env python3
"""Fits the win/draw/loss model of UCI_ShowWDL to Tarnwick's own games.

Plays self-play games of one Tarnwick binary against itself over UCI (each move a fixed
search, "go depth 6" unless --go says otherwise, the first plies of each game random legal moves so that the games differ),
records every reported score with the ply it was given at, labels it with the game's result
from the side to move, and fits

    P(win)  = 1 / (1 + exp(-(s - a) / b))
    P(loss) = 1 / (1 + exp(-(-s - a) / b))
    P(draw) = 1 - P(win) - P(loss)
    a = a0 + a1 * x,  b = b0 + b1 * x,  x = min(ply, 240) / 100

by maximum likelihood. Prints the numbers for src/wdl.cpp and a table of predicted against
observed results.

    scripts/fit-wdl.py --engine build/tarnwick [--games-per-variant 40] [--go "depth 6"]
        [--random-plies 6] [--max-plies 300] [--concurrency 2] [--seed 1] [--samples FILE]

With --samples FILE the samples (variant, ply, score, result) are also written to FILE; with
--fit-only FILE they are read from it and no game is played. Only the Python 3 standard
library is needed.
"""
import argparse
import math
import random
import shlex
import subprocess
import sys
import threading

VARIANTS = ["chess", "spartan", "seirawan", "berolina"]
MAX_X_PLY = 240


class Engine:
    def __init__(self, command, variant):
        self.proc = subprocess.Popen(shlex.split(command), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.send("uci")
        self.until("uciok")
        self.send("setoption name UCI_Variant value " + variant)
        self.send("isready")
        self.until("readyok")

    def send(self, text):
        self.proc.stdin.write(text + "\n")
        self.proc.stdin.flush()

    def until(self, word):
        lines = []
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise RuntimeError("the engine has gone")
            line = line.strip()
            lines.append(line)
            if line == word or line.startswith(word + " "):
                return lines

    def legal_moves(self, moves):
        self.send("position startpos moves " + " ".join(moves) if moves else "position startpos")
        self.send("go perft 1")
        lines = self.until("Nodes searched:")
        return [l.split(":")[0] for l in lines if ":" in l and not l.startswith(("Nodes", "info"))]

    def close(self):
        try:
            self.send("quit")
            self.proc.wait(timeout=5)
        except Exception:
            self.proc.kill()


def play_game(command, variant, go, random_plies, max_plies, rng):
    """One game; returns [(ply, score of the side to move)] and the result for White (1, 0.5, 0)."""
    e = Engine(command, variant)
    try:
        moves, samples = [], []
        last_mate = {}  # side -> sign of its last mate score
        while len(moves) < max_plies:
            side = len(moves) % 2
            if len(moves) < random_plies:
                legal = e.legal_moves(moves)
                if not legal:
                    return samples, None  # an opening that ends the game: not used
                moves.append(rng.choice(legal))
                continue
            e.send("position startpos moves " + " ".join(moves) if moves else "position startpos")
            e.send("go " + go)
            lines = e.until("bestmove")
            score = None
            drawn = False
            for l in lines:
                w = l.split()
                if l.startswith("info string") and "drawn by rule" in l:
                    drawn = True
                if w[:1] == ["info"] and "score" in w:
                    i = w.index("score")
                    if w[i + 1] == "cp":
                        score = ("cp", int(w[i + 2]))
                    elif w[i + 1] == "mate":
                        score = ("mate", int(w[i + 2]))
            best = lines[-1].split()[1]
            if drawn:
                return samples, 0.5
            if best == "0000":
                # No legal move: mated when the opponent saw its mate coming, else stalemate.
                if last_mate.get(1 - side, 0) > 0:
                    return samples, 0.0 if side == 0 else 1.0
                return samples, 0.5
            if score and score[0] == "cp":
                samples.append((len(moves), score[1]))
            if score and score[0] == "mate":
                last_mate[side] = 1 if score[1] > 0 else -1
            moves.append(best)
        return samples, 0.5
    finally:
        e.close()


def collect(args):
    rng_master = random.Random(args.seed)
    jobs = [(v, rng_master.randrange(1 << 30)) for v in VARIANTS for _ in range(args.games_per_variant)]
    out, lock = [], threading.Lock()
    done = [0]

    def worker():
        while True:
            with lock:
                if not jobs:
                    return
                variant, seed = jobs.pop()
            samples, white = play_game(args.engine, variant, args.go, args.random_plies, args.max_plies,
                                       random.Random(seed))
            with lock:
                done[0] += 1
                if white is not None:
                    for ply, s in samples:
                        r = white if ply % 2 == 0 else 1 - white
                        out.append((variant, ply, s, r))
                print("game %d: %s, %s, %d samples" % (done[0], variant, white, len(samples)), file=sys.stderr)

    threads = [threading.Thread(target=worker) for _ in range(args.concurrency)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return out


def sigmoid(z):
    if z < -60:
        return 0.0
    if z > 60:
        return 1.0
    return 1.0 / (1.0 + math.exp(-z))


def probabilities(p, s, ply):
    a0, a1, b0, b1 = p
    x = min(ply, MAX_X_PLY) / 100.0
    a = max(a0 + a1 * x, 1.0)
    b = max(b0 + b1 * x, 1.0)
    w = sigmoid((s - a) / b)
    l = sigmoid((-s - a) / b)
    return w, max(1.0 - w - l, 1e-9), l


def log_likelihood(p, data):
    total = 0.0
    for _, ply, s, r in data:
        w, d, l = probabilities(p, s, ply)
        q = w if r == 1 else l if r == 0 else d
        total += math.log(max(q, 1e-12))
    return total / len(data)


def fit(data):
    # Coordinate search with shrinking steps: four parameters, no library needed.
    p = [150.0, 0.0, 80.0, 0.0]
    steps = [40.0, 40.0, 20.0, 20.0]
    best = log_likelihood(p, data)
    for _ in range(60):
        improved = False
        for i in range(4):
            for sign in (1, -1):
                q = list(p)
                q[i] += sign * steps[i]
                v = log_likelihood(q, data)
                if v > best:
                    p, best, improved = q, v, True
        if not improved:
            steps = [s / 2 for s in steps]
            if max(steps) < 0.5:
                break
    return p, best


def report(p, data):
    print("fitted on %d samples: a0=%.1f a1=%.1f b0=%.1f b1=%.1f" % ((len(data),) + tuple(p)))
    print("constexpr wdl_model_t wdl_model = {%.1f, %.1f, %.1f, %.1f};" % tuple(p))
    print()
    print("| score band (cp) | samples | observed W/D/L % | model W/D/L % |")
    print("|---|---|---|---|")
    bands = [(-10000, -300), (-300, -150), (-150, -50), (-50, 50), (50, 150), (150, 300), (300, 10000)]
    for lo, hi in bands:
        rows = [x for x in data if lo <= x[2] < hi]
        if not rows:
            continue
        n = len(rows)
        ow = 100.0 * sum(1 for x in rows if x[3] == 1) / n
        ol = 100.0 * sum(1 for x in rows if x[3] == 0) / n
        mw = ml = 0.0
        for _, ply, s, _ in rows:
            w, _, l = probabilities(p, s, ply)
            mw += w
            ml += l
        mw, ml = 100.0 * mw / n, 100.0 * ml / n
        print("| %d to %d | %d | %.0f/%.0f/%.0f | %.0f/%.0f/%.0f |" %
              (lo, hi, n, ow, 100 - ow - ol, ol, mw, 100 - mw - ml, ml))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--engine", default="build/tarnwick")
    ap.add_argument("--games-per-variant", type=int, default=40)
    ap.add_argument("--go", default="depth 6", help="the limits of every go")
    ap.add_argument("--random-plies", type=int, default=6)
    ap.add_argument("--max-plies", type=int, default=300)
    ap.add_argument("--concurrency", type=int, default=2)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--samples")
    ap.add_argument("--fit-only")
    args = ap.parse_args()
    if args.fit_only:
        data = []
        with open(args.fit_only) as f:
            for line in f:
                v, ply, s, r = line.split()
                data.append((v, int(ply), int(s), float(r)))
    else:
        data = collect(args)
        if args.samples:
            with open(args.samples, "w") as f:
                for v, ply, s, r in data:
                    f.write("%s %d %d %g\n" % (v, ply, s, r))
    if not data:
        sys.exit("no samples")
    p, ll = fit(data)
    report(p, data)
    print("\nmean log-likelihood %.4f" % ll)


if __name__ == "__main__":
    main()
