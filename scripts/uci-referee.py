#!/usr/bin/env python3
"""Plays games between two UCI engines and referees them with fairy-stockfish.

Every move an engine sends is checked against the legal moves fairy-stockfish lists for the
position ("go perft 1"); a game ends by checkmate or stalemate (fairy-stockfish's score of
the final position, so each variant's own rule decides), threefold repetition, the
fifty-move rule, a move cap, or a fault. Faults: an illegal or missing move, "bestmove 0000"
while moves exist, a second "bestmove" for one "go", an exceeded clock (beyond a small
margin for the delay of the pipes and the referee), a crash.

    scripts/uci-referee.py --engine1 CMD --engine2 CMD --variant chess|spartan|seirawan|berolina
        [--games N] [--base SECONDS] [--inc SECONDS] [--time-margin SECONDS] [--concurrency K]
        [--option2 NAME=VALUE ...] [--fairy-stockfish PATH] [--max-plies N] [--pgn FILE]

Engine commands are split on blanks. fairy-stockfish (the referee) comes from
--fairy-stockfish, else $FAIRY_STOCKFISH, else the PATH. Games alternate colours; odd games
give engine1 White. Exit status 0 when no game had a fault, 1 otherwise.
"""
import argparse
import os
import queue
import shlex
import shutil
import subprocess
import sys
import threading
import time
from collections import Counter


class EngineGone(Exception):
    pass


class Uci:
    def __init__(self, command, options=()):
        self.command = command
        self.proc = subprocess.Popen(shlex.split(command), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.lines = queue.Queue()
        threading.Thread(target=self._reader, daemon=True).start()
        self.send("uci")
        self.until(lambda l: l == "uciok", 30)
        for name, value in options:
            self.send("setoption name %s value %s" % (name, value))

    def _reader(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def send(self, text):
        try:
            self.proc.stdin.write(text + "\n")
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError):
            raise EngineGone(self.command)

    def until(self, test, timeout):
        deadline = time.monotonic() + timeout
        out = []
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("no reply from " + self.command)
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                raise TimeoutError("no reply from " + self.command)
            if line is None:
                raise EngineGone(self.command)
            out.append(line.strip())
            if test(out[-1]):
                return out

    def sync(self, timeout=30):
        self.send("isready")
        return self.until(lambda l: l == "readyok", timeout)[:-1]

    def close(self):
        try:
            self.send("quit")
            self.proc.wait(timeout=10)
        except Exception:
            self.proc.kill()
            self.proc.wait()


class Referee:
    """fairy-stockfish as the rules: legal moves, the FEN, and the score of a final position."""

    def __init__(self, path, variant):
        self.engine = Uci(path, [("UCI_Variant", variant)])
        self.engine.sync()

    def position(self, moves):
        self.engine.send("position startpos" + (" moves " + " ".join(moves) if moves else ""))

    def legal_moves(self, moves):
        self.position(moves)
        self.engine.send("go perft 1")
        lines = self.engine.until(lambda l: l.startswith("Nodes searched"), 60)
        return {l.split(":")[0] for l in lines if ": " in l and not l.startswith("Nodes")}

    def fen(self, moves):
        self.position(moves)
        self.engine.send("d")
        lines = self.engine.sync()
        return next(l[5:] for l in lines if l.startswith("Fen: "))

    def final_score(self, moves):
        """'mate' or 'draw' for a position without legal moves, as fairy-stockfish scores it."""
        self.position(moves)
        self.engine.send("go depth 1")
        lines = self.engine.until(lambda l: l.startswith("bestmove"), 60)
        scores = [l for l in lines if " score " in l]
        if scores and " mate " in scores[-1]:
            return "mate"
        return "draw"


def play_game(number, args, engines, names, referee):
    """One game; returns (result, reason, fault, moves) with result from White's view."""
    white = 0 if number % 2 == 1 else 1
    order = [engines[white], engines[1 - white]]
    order_names = [names[white], names[1 - white]]
    for e in order:
        e.send("ucinewgame")
        e.sync()
    moves = []
    clock = [args.base, args.base]
    seen = Counter()
    while True:
        side = len(moves) % 2
        legal = referee.legal_moves(moves)
        if not legal:
            if referee.final_score(moves) == "mate":
                return ("0-1" if side == 0 else "1-0"), "checkmate", None, moves
            return "1/2-1/2", "stalemate", None, moves
        fen = referee.fen(moves).split()
        seen[" ".join(fen[:4])] += 1
        if seen[" ".join(fen[:4])] >= 3:
            return "1/2-1/2", "threefold repetition", None, moves
        if len(fen) >= 6 and fen[-2].isdigit() and int(fen[-2]) >= 100:
            return "1/2-1/2", "fifty-move rule", None, moves
        if len(moves) >= args.max_plies:
            return "1/2-1/2", "move cap", None, moves
        engine = order[side]
        loser = "0-1" if side == 0 else "1-0"
        engine.send("position startpos" + (" moves " + " ".join(moves) if moves else ""))
        engine.send("go wtime %d btime %d winc %d binc %d" % (clock[0] * 1000, clock[1] * 1000, args.inc * 1000,
                                                            args.inc * 1000))
        t0 = time.monotonic()
        try:
            lines = engine.until(lambda l: l.startswith("bestmove"), clock[side] + 10)
            elapsed = time.monotonic() - t0
            extra = [l for l in engine.sync(10) if l.startswith("bestmove")]
        except (TimeoutError, EngineGone) as e:
            return loser, "fault", "%s: %s" % (order_names[side], e), moves
        if extra:
            return loser, "fault", "%s: a second bestmove %s" % (order_names[side], extra[0]), moves
        clock[side] -= elapsed
        if clock[side] < -args.time_margin:
            return loser, "fault", "%s: lost on time (%.3f s over)" % (order_names[side], -clock[side]), moves
        clock[side] = max(clock[side], 0.0)
        clock[side] += args.inc
        words = lines[-1].split()
        move = words[1] if len(words) > 1 else ""
        if move not in legal:
            return loser, "fault", "%s: illegal move %r after %s" % (order_names[side], move, " ".join(moves)), moves
        moves.append(move)


def worker(args, jobs, results, names):
    options2 = [tuple(o.split("=", 1)) for o in args.option2]
    options1 = [tuple(o.split("=", 1)) for o in args.option1]
    engines = None
    referee = Referee(args.fairy_stockfish, args.variant)
    while True:
        try:
            number = jobs.get_nowait()
        except queue.Empty:
            break
        if engines is None:
            engines = [Uci(args.engine1, [("UCI_Variant", args.variant)] + options1),
                       Uci(args.engine2, [("UCI_Variant", args.variant)] + options2)]
        result = play_game(number, args, engines, names, referee)
        results.put((number, result))
        if result[2]:  # after a fault, fresh engines
            for e in engines:
                e.close()
            engines = None
    if engines:
        for e in engines:
            e.close()
    referee.engine.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--engine1", required=True)
    ap.add_argument("--engine2", required=True)
    ap.add_argument("--name1", default="engine1")
    ap.add_argument("--name2", default="engine2")
    ap.add_argument("--variant", required=True, choices=["chess", "spartan", "seirawan", "berolina"])
    ap.add_argument("--games", type=int, default=20)
    ap.add_argument("--base", type=float, default=10)
    ap.add_argument("--inc", type=float, default=0.1)
    ap.add_argument("--time-margin", type=float, default=0.05,
                    help="seconds a move may overrun the clock (the pipes' and the referee's own delay)")
    ap.add_argument("--max-plies", type=int, default=400)
    ap.add_argument("--concurrency", type=int, default=1)
    ap.add_argument("--option1", action="append", default=[], help="NAME=VALUE for engine1")
    ap.add_argument("--option2", action="append", default=[], help="NAME=VALUE for engine2")
    ap.add_argument("--fairy-stockfish", default=os.environ.get("FAIRY_STOCKFISH") or shutil.which("fairy-stockfish"))
    ap.add_argument("--pgn")
    args = ap.parse_args()
    if not args.fairy_stockfish:
        print("fairy-stockfish not found", file=sys.stderr)
        return 2

    names = [args.name1, args.name2]
    jobs, results = queue.Queue(), queue.Queue()
    for n in range(1, args.games + 1):
        jobs.put(n)
    threads = [threading.Thread(target=worker, args=(args, jobs, results, names)) for _ in range(args.concurrency)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    done = sorted(results.get() for _ in range(results.qsize()))
    score = [0.0, 0.0]
    faults = []
    pgn = []
    for number, (result, reason, fault, moves) in done:
        white = 0 if number % 2 == 1 else 1
        w, b = names[white], names[1 - white]
        points = {"1-0": (1, 0), "0-1": (0, 1), "1/2-1/2": (0.5, 0.5)}[result]
        score[white] += points[0]
        score[1 - white] += points[1]
        print("game %2d  %s (W) - %s (B)  %-7s  %-20s %3d plies%s" % (number, w, b, result, reason, len(moves),
                                                                       ("  FAULT " + fault) if fault else ""))
        if fault:
            faults.append((number, fault))
        pgn.append('[Event "uci-referee"]\n[Variant "%s"]\n[Round "%d"]\n[White "%s"]\n[Black "%s"]\n'
                   '[Result "%s"]\n[Termination "%s"]\n\n%s %s\n' % (args.variant, number, w, b, result, reason,
                                                                    " ".join(moves), result))
    print("=== %s vs %s: variant %s, %d games, %g s + %g s ===" % (names[0], names[1], args.variant, len(done),
                                                                    args.base, args.inc))
    print("  %s %.1f  %s %.1f  faults %d" % (names[0], score[0], names[1], score[1], len(faults)))
    if args.pgn:
        with open(args.pgn, "w") as f:
            f.write("\n".join(pgn))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
