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
import shutil
import sys
import threading

from uci_games import Referee, TimeControl, Uci, UCI_VARIANT, pgn_text, play_game


def worker(args, jobs, results, names):
    options2 = [tuple(o.split("=", 1)) for o in args.option2]
    options1 = [tuple(o.split("=", 1)) for o in args.option1]
    variant = [("UCI_Variant", UCI_VARIANT[args.variant])]
    tc = TimeControl("%g+%g" % (args.base, args.inc))
    engines = None
    referee = Referee(args.fairy_stockfish, args.variant)
    while True:
        try:
            number = jobs.get_nowait()
        except queue.Empty:
            break
        if engines is None:
            engines = [Uci(args.engine1, variant + options1), Uci(args.engine2, variant + options2)]
        white = 0 if number % 2 == 1 else 1
        game = play_game(engines[white], engines[1 - white], (names[white], names[1 - white]), referee, tc,
                         time_margin=args.time_margin, max_plies=args.max_plies)
        results.put((number, game))
        if game.fault:  # after a fault, fresh engines
            for e in engines:
                e.close()
            engines = None
    if engines:
        for e in engines:
            e.close()
    referee.close()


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
    done = sorted((results.get() for _ in range(results.qsize())), key=lambda r: r[0])
    score = [0.0, 0.0]
    faults = []
    pgn = []
    for number, game in done:
        white = 0 if number % 2 == 1 else 1
        w, b = names[white], names[1 - white]
        points = {"1-0": (1, 0), "0-1": (0, 1), "1/2-1/2": (0.5, 0.5)}[game.result]
        score[white] += points[0]
        score[1 - white] += points[1]
        print("game %2d  %s (W) - %s (B)  %-7s  %-20s %3d plies%s" % (
            number, w, b, game.result, game.reason, len(game.moves), ("  FAULT " + game.fault) if game.fault else ""))
        if game.fault:
            faults.append((number, game.fault))
        pgn.append(pgn_text(args.variant, number, w, b, game, event="uci-referee"))
    print("=== %s vs %s: variant %s, %d games, %g s + %g s ===" % (names[0], names[1], args.variant, len(done),
                                                                    args.base, args.inc))
    print("  %s %.1f  %s %.1f  faults %d" % (names[0], score[0], names[1], score[1], len(faults)))
    if args.pgn:
        with open(args.pgn, "w") as f:
            f.write("\n".join(pgn))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
