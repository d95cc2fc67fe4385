#!/usr/bin/env python3
"""Engine-against-engine series from an opening set, every move refereed by fairy-stockfish.

    scripts/match.py --engine1 CMD --engine2 CMD --variant normal|spartan|seirawan|berolina
        --openings FILE --tc BASE+INC --concurrency K
        ( --games N  |  --sprt --elo0 E0 --elo1 E1 [--max-games N] )
        [--option1 NAME=VALUE ...] [--option2 NAME=VALUE ...] [--pgn FILE] [--fairy-stockfish PATH]
        [--name1 NAME] [--name2 NAME] [--seed S] [--time-margin SECONDS] [--max-plies N]

Each opening (one FEN a line; blank lines and lines starting with '#' skipped) is played twice
with colours swapped, a game pair; the openings are taken in the order of a shuffle seeded by
--seed, from the start again when all are used. Up to K games are played at once (K pairs,
each with its own two engines and referee); the default K is half the cores. The time control
is BASE+INC in seconds (10+0.1), or MOVES/BASE[+INC] (40/60: 40 moves in 60 s, per period).
The clock that counts is the referee's: the time from "go" to "bestmove", with --time-margin
(0.05 s) allowed for the pipes and the referee before a game is lost on time.

--games N plays N games (N/2 pairs, rounded up) and prints Elo with its 95 % error from the
pentanomial variance. --sprt tests elo0 against elo1 (logistic Elo) with alpha = beta = 0.05 on
the pairs and stops once the LLR leaves about [-2.94, 2.94], or after --max-games; pairs already
started are finished and counted. SIGTERM or Ctrl-C end a series the same way, early, with
the summary and the PGN. Progress after every pair: games, W/D/L, the pentanomial counts (pairs scoring 0, 1/2, 1, 3/2, 2 points for engine1), Elo +- error, LLR. All from
engine1's view. Faults (illegal move, time loss, crash, false result, protocol) lose the game for
the engine that made it and are counted for each engine; that engine is started afresh.

Exit status: 0 when no game had a fault, 1 otherwise, 2 for a usage error.
"""
import argparse
import os
import queue
import random
import shutil
import signal
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sprt  # noqa: E402
from uci_games import (FAULT_KINDS, UCI_VARIANT, Referee, TimeControl, Uci, pgn_text,  # noqa: E402
                       play_game)

POINTS = {"1-0": (1.0, 0.0), "0-1": (0.0, 1.0), "1/2-1/2": (0.5, 0.5)}


def read_openings(path):
    with open(path) as f:
        return [l.strip() for l in f if l.strip() and not l.startswith("#")]


def option_pairs(texts):
    pairs = []
    for t in texts:
        name, sep, value = t.partition("=")
        if not sep:
            raise SystemExit("option %r is not NAME=VALUE" % t)
        pairs.append((name, value))
    return pairs


class Tally:
    """Everything counted so far, shared by the workers under one lock."""

    def __init__(self, names):
        self.lock = threading.Lock()
        self.names = names
        self.penta = [0] * 5
        self.wdl = [0, 0, 0]  # engine1's wins, draws, losses
        self.games = 0
        self.faults = {n: {k: 0 for k in FAULT_KINDS} for n in names}
        self.fault_texts = []
        self.lowest_clock = {n: None for n in names}

    def add_pair(self, games):
        """games: two (game, engine1_is_white) of one opening."""
        with self.lock:
            pair_points = 0.0
            for game, engine1_white in games:
                white_points = POINTS[game.result][0]
                points = white_points if engine1_white else 1.0 - white_points
                pair_points += points
                self.wdl[0 if points == 1.0 else 1 if points == 0.5 else 2] += 1
                self.games += 1
                if game.fault:
                    self.faults[game.faulty][game.fault_kind] += 1
                    self.fault_texts.append(game.fault)
                white, black = (self.names if engine1_white else self.names[::-1])
                for name, low in zip((white, black), game.lowest_clock):
                    if low is not None and (self.lowest_clock[name] is None or low < self.lowest_clock[name]):
                        self.lowest_clock[name] = low
            self.penta[int(round(pair_points * 2))] += 1


def elo_text(penta):
    value, error = sprt.elo(penta)
    return "%+.1f +- %.1f" % (value, error)


def progress_line(t, args):
    line = "games %d  W/D/L %d/%d/%d  penta %s  Elo %s" % (t.games, t.wdl[0], t.wdl[1], t.wdl[2],
                                                          "[" + ",".join(map(str, t.penta)) + "]", elo_text(t.penta))
    if args.sprt:
        lower, upper = sprt.bounds(args.alpha, args.beta)
        line += "  LLR %.2f [%.2f, %.2f]" % (sprt.llr(t.penta, args.elo0, args.elo1), lower, upper)
    return line


def worker(args, jobs, tally, pgn, stop, names):
    variant = [("UCI_Variant", UCI_VARIANT[args.variant])]
    options = [variant + option_pairs(args.option1), variant + option_pairs(args.option2)]
    commands = [args.engine1, args.engine2]
    tc = TimeControl(args.tc)
    referee = Referee(args.fairy_stockfish, args.variant)
    engines = [None, None]
    try:
        while not stop.is_set():
            try:
                pair, fen = jobs.get_nowait()
            except queue.Empty:
                break
            games = []
            for k, engine1_white in enumerate((True, False)):
                for i in (0, 1):
                    if engines[i] is None:
                        engines[i] = Uci(commands[i], options[i])
                w, b = (0, 1) if engine1_white else (1, 0)
                game = play_game(engines[w], engines[b], (names[w], names[b]), referee, tc, fen,
                                 args.time_margin, args.max_plies)
                games.append((game, engine1_white))
                if game.fault:  # the faulty engine starts afresh
                    i = names.index(game.faulty)
                    engines[i].close()
                    engines[i] = None
                number = 2 * pair + k + 1
                with pgn["lock"]:
                    pgn["games"][number] = pgn_text(args.variant, number, names[w], names[b], game, fen, "match")
            tally.add_pair(games)
            with tally.lock:
                print(progress_line(tally, args), flush=True)
                for game, _ in games:
                    if game.fault:
                        print("  FAULT (%s) %s" % (game.fault_kind, game.fault), flush=True)
                if args.sprt and sprt.decision(sprt.llr(tally.penta, args.elo0, args.elo1), args.alpha, args.beta):
                    stop.set()
    finally:
        for e in engines:
            if e:
                e.close()
        referee.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--engine1", required=True, help="command of the engine under test")
    ap.add_argument("--engine2", required=True, help="command of the engine it is measured against")
    ap.add_argument("--name1")
    ap.add_argument("--name2")
    ap.add_argument("--variant", required=True, choices=["normal", "spartan", "seirawan", "berolina"])
    ap.add_argument("--openings", required=True, help="FEN file, e.g. tests/data/openings/normal.epd")
    ap.add_argument("--tc", required=True, help="BASE+INC seconds (10+0.1), or MOVES/BASE[+INC]")
    ap.add_argument("--concurrency", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    ap.add_argument("--games", type=int)
    ap.add_argument("--sprt", action="store_true")
    ap.add_argument("--elo0", type=float)
    ap.add_argument("--elo1", type=float)
    ap.add_argument("--alpha", type=float, default=0.05)
    ap.add_argument("--beta", type=float, default=0.05)
    ap.add_argument("--max-games", type=int)
    ap.add_argument("--option1", action="append", default=[], help="NAME=VALUE for engine1 (repeatable)")
    ap.add_argument("--option2", action="append", default=[], help="NAME=VALUE for engine2 (repeatable)")
    ap.add_argument("--pgn")
    ap.add_argument("--fairy-stockfish", default=os.environ.get("FAIRY_STOCKFISH") or shutil.which("fairy-stockfish"))
    ap.add_argument("--seed", type=int, default=1, help="seed of the openings' shuffle")
    ap.add_argument("--time-margin", type=float, default=0.05,
                    help="seconds a move may overrun the clock (the pipes' and the referee's own delay)")
    ap.add_argument("--max-plies", type=int, default=400, help="a game this long is a draw")
    args = ap.parse_args()
    if args.sprt == (args.games is not None):
        ap.error("give either --games N or --sprt --elo0 E0 --elo1 E1")
    if args.sprt and (args.elo0 is None or args.elo1 is None or args.elo1 <= args.elo0):
        ap.error("--sprt needs --elo0 below --elo1")
    if not args.fairy_stockfish:
        ap.error("fairy-stockfish not found (--fairy-stockfish or $FAIRY_STOCKFISH)")
    try:
        tc = TimeControl(args.tc)
    except ValueError:
        ap.error("--tc %r is not BASE+INC or MOVES/BASE[+INC]" % args.tc)
    openings = read_openings(args.openings)
    if not openings:
        ap.error("no openings in " + args.openings)
    random.Random(args.seed).shuffle(openings)
    names = [args.name1 or "engine1", args.name2 or "engine2"]
    if names[0] == names[1]:
        names = [names[0] + " #1", names[1] + " #2"]

    if args.sprt:
        pairs = (args.max_games + 1) // 2 if args.max_games else 10 ** 6
    else:
        pairs = (args.games + 1) // 2
    jobs = queue.Queue()
    for p in range(pairs):
        jobs.put((p, openings[p % len(openings)]))
    tally, stop = Tally(names), threading.Event()
    pgn = {"lock": threading.Lock(), "games": {}}
    lower, upper = sprt.bounds(args.alpha, args.beta)
    print("%s vs %s, %s, %s, %d openings from %s, concurrency %d, %s" % (
        names[0], names[1], args.variant, tc, len(openings), args.openings, args.concurrency,
        ("SPRT elo0 %g elo1 %g alpha %g beta %g, LLR bounds [%.2f, %.2f]" % (args.elo0, args.elo1, args.alpha,
                                                                           args.beta, lower, upper))
        if args.sprt else "%d games" % (2 * pairs)), flush=True)
    def finish_early(signum, frame):
        if not stop.is_set():
            stop.set()
            print("signal %d: finishing the pairs under way" % signum, flush=True)

    # A run started in the background ignores SIGINT; SIGTERM (and SIGINT where it is not
    # ignored) ends the series after the pairs under way, with the summary and the PGN.
    signal.signal(signal.SIGTERM, finish_early)
    if signal.getsignal(signal.SIGINT) is not signal.SIG_IGN:
        signal.signal(signal.SIGINT, finish_early)
    start = time.monotonic()
    threads = [threading.Thread(target=worker, args=(args, jobs, tally, pgn, stop, names))
               for _ in range(max(1, args.concurrency))]
    for t in threads:
        t.start()
    for t in threads:
        while t.is_alive():
            t.join(0.5)  # a short wait, so that the main thread serves the signals

    if args.pgn:
        with open(args.pgn, "w") as f:
            f.write("\n".join(pgn["games"][n] for n in sorted(pgn["games"])))
    value, error = sprt.elo(tally.penta)
    print("=== %s vs %s: %s, %s, %d games in %.0f s ===" % (names[0], names[1], args.variant, tc, tally.games,
                                                          time.monotonic() - start))
    print("  W/D/L %d/%d/%d (%s), score %.1f %%" % (tally.wdl[0], tally.wdl[1], tally.wdl[2], names[0],
                                                   100.0 * sprt.mean_and_variance(tally.penta)[0]))
    print("  pentanomial %s  Elo %+.1f +- %.1f (95 %%)" % (tally.penta, value, error))
    if args.sprt:
        value = sprt.llr(tally.penta, args.elo0, args.elo1)
        verdict = {"H1": "H1 accepted (passed)", "H0": "H0 accepted (failed)", None: "no decision"}
        print("  LLR %.2f [%.2f, %.2f]: %s" % (value, lower, upper, verdict[sprt.decision(value, args.alpha,
                                                                                          args.beta)]))
    for n in names:
        counts = tally.faults[n]
        low = tally.lowest_clock[n]
        print("  %s: faults %d (%s); lowest clock after a move %s" % (
            n, sum(counts.values()), ", ".join("%s %d" % (k, v) for k, v in counts.items()),
            "-" if low is None else "%.3f s" % low))
    return 1 if tally.fault_texts else 0


if __name__ == "__main__":
    sys.exit(main())
