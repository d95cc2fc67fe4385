"""Refereed games between two UCI engines, shared by uci-referee.py, match.py and make-openings.py.

fairy-stockfish is the rules: it lists the legal moves of every position ("go perft 1"), gives
the FEN for repetition and the fifty-move rule, and scores a position without legal moves (mate
or stalemate, each variant by its own rule). The referee's clock is the one that counts: the
time from sending "go" to reading "bestmove", with a small margin for the pipes and the referee.
"""
import queue
import shlex
import subprocess
import threading
import time
from collections import Counter

# Names under the UCI_Variant option, for the variant names the project uses.
UCI_VARIANT = {"normal": "chess", "chess": "chess", "spartan": "spartan", "seirawan": "seirawan",
               "berolina": "berolina"}

# Kinds of fault; each loses the game for the engine that made it.
FAULT_KINDS = ("illegal move", "time loss", "crash", "false result", "protocol")


class EngineGone(Exception):
    pass


class Uci:
    def __init__(self, command, options=()):
        self.command = command
        # A session of its own: a Ctrl-C meant for the runner does not reach the engines mid-game.
        self.proc = subprocess.Popen(shlex.split(command), stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, bufsize=1, start_new_session=True)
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


def position_command(start_fen, moves):
    """The UCI position line: "startpos" when start_fen is None."""
    text = "position " + ("fen " + start_fen if start_fen else "startpos")
    return text + (" moves " + " ".join(moves) if moves else "")


class Referee:
    """fairy-stockfish as the rules: legal moves, the FEN, and the score of a final position."""

    def __init__(self, path, variant):
        self.engine = Uci(path, [("UCI_Variant", UCI_VARIANT[variant])])
        self.engine.sync()

    def position(self, moves, start_fen=None):
        self.engine.send(position_command(start_fen, moves))

    def legal_moves(self, moves, start_fen=None):
        return set(self.perft1(moves, start_fen))

    def perft1(self, moves, start_fen=None):
        """The legal moves as fairy-stockfish lists them (one per line of "go perft 1")."""
        self.position(moves, start_fen)
        self.engine.send("go perft 1")
        lines = self.engine.until(lambda l: l.startswith("Nodes searched"), 60)
        return [l.split(":")[0] for l in lines if ": " in l and not l.startswith("Nodes")]

    def fen(self, moves, start_fen=None):
        self.position(moves, start_fen)
        self.engine.send("d")
        lines = self.engine.sync()
        return next(l[5:] for l in lines if l.startswith("Fen: "))

    def final_score(self, moves, start_fen=None):
        """'mate' or 'draw' for a position without legal moves, as fairy-stockfish scores it."""
        self.position(moves, start_fen)
        self.engine.send("go depth 1")
        lines = self.engine.until(lambda l: l.startswith("bestmove"), 60)
        scores = [l for l in lines if " score " in l]
        if scores and " mate " in scores[-1]:
            return "mate"
        return "draw"

    def close(self):
        self.engine.close()


class TimeControl:
    """BASE+INC in seconds ("10+0.1", "60"), or MOVES/BASE[+INC] ("40/60"): MOVES moves per period."""

    def __init__(self, text):
        self.text = text
        moves, per, rest = text.rpartition("/")
        base, plus, inc = rest.partition("+")
        try:
            self.moves = int(moves) if per else 0
            self.base = float(base)
            self.inc = float(inc) if plus else 0.0
        except ValueError:
            raise ValueError("time control " + text)
        if (per and self.moves <= 0) or self.base <= 0 or self.inc < 0:
            raise ValueError("time control " + text)

    def __str__(self):
        return self.text


class Game:
    """The outcome of one game: result from White's view, how it ended, the fault if any."""

    def __init__(self, result, reason, moves, fault_kind=None, fault=None, faulty=None):
        self.result, self.reason, self.moves = result, reason, moves
        self.fault_kind, self.fault, self.faulty = fault_kind, fault, faulty
        self.lowest_clock = [None, None]  # seconds left after a move, White and Black


def play_game(white, black, names, referee, tc, start_fen=None, time_margin=0.05, max_plies=400):
    """One game between two started Uci engines; names are (white's, black's). Returns a Game."""
    order = [white, black]
    for e in order:
        e.send("ucinewgame")
        e.sync()
    first = 1 if start_fen and start_fen.split()[1] == "b" else 0
    moves = []
    clock = [tc.base, tc.base]
    made = [0, 0]  # moves each side has made
    seen = Counter()
    lowest = [None, None]

    def end(result, reason, kind=None, fault=None, side=None):
        g = Game(result, reason, moves, kind, fault, None if side is None else names[side])
        g.lowest_clock = lowest
        return g

    while True:
        side = (first + len(moves)) % 2
        legal = referee.legal_moves(moves, start_fen)
        if not legal:
            if referee.final_score(moves, start_fen) == "mate":
                return end("0-1" if side == 0 else "1-0", "checkmate")
            return end("1/2-1/2", "stalemate")
        fen = referee.fen(moves, start_fen).split()
        key = " ".join(fen[:4])
        seen[key] += 1
        if seen[key] >= 3:
            return end("1/2-1/2", "threefold repetition")
        if len(fen) >= 6 and fen[-2].isdigit() and int(fen[-2]) >= 100:
            return end("1/2-1/2", "fifty-move rule")
        if len(moves) >= max_plies:
            return end("1/2-1/2", "move cap")
        engine = order[side]
        loser = "0-1" if side == 0 else "1-0"
        engine.send(position_command(start_fen, moves))
        go = "go wtime %d btime %d winc %d binc %d" % (round(clock[0] * 1000), round(clock[1] * 1000),
                                                       round(tc.inc * 1000), round(tc.inc * 1000))
        if tc.moves:
            go += " movestogo %d" % (tc.moves - made[side] % tc.moves)
        engine.send(go)
        t0 = time.monotonic()
        try:
            lines = engine.until(lambda l: l.startswith("bestmove"), clock[side] + 10)
            elapsed = time.monotonic() - t0
            extra = [l for l in engine.sync(10) if l.startswith("bestmove")]
        except TimeoutError as e:
            return end(loser, "fault", "time loss", "%s: %s" % (names[side], e), side)
        except EngineGone as e:
            return end(loser, "fault", "crash", "%s: gone (%s)" % (names[side], e), side)
        if extra:
            return end(loser, "fault", "protocol", "%s: a second bestmove %s" % (names[side], extra[0]), side)
        clock[side] -= elapsed
        if lowest[side] is None or clock[side] < lowest[side]:
            lowest[side] = clock[side]
        if clock[side] < -time_margin:
            return end(loser, "fault", "time loss", "%s: lost on time (%.3f s over)" % (names[side], -clock[side]),
                       side)
        clock[side] = max(clock[side], 0.0) + tc.inc
        made[side] += 1
        if tc.moves and made[side] % tc.moves == 0:
            clock[side] += tc.base
        words = lines[-1].split()
        move = words[1] if len(words) > 1 else ""
        if move in ("0000", "(none)", ""):
            return end(loser, "fault", "false result", "%s: bestmove %r with legal moves left" % (names[side], move),
                       side)
        if move not in legal:
            return end(loser, "fault", "illegal move", "%s: illegal move %r after %s" % (names[side], move,
                                                                                        " ".join(moves)), side)
        moves.append(move)


def pgn_text(variant, number, white, black, game, start_fen=None, event="match"):
    tags = [("Event", event), ("Variant", variant), ("Round", str(number)), ("White", white), ("Black", black),
            ("Result", game.result), ("Termination", game.reason if not game.fault else "fault: " + game.fault)]
    if start_fen:
        tags += [("SetUp", "1"), ("FEN", start_fen)]
    head = "".join('[%s "%s"]\n' % (k, v.replace('"', "'")) for k, v in tags)
    return head + "\n" + " ".join(game.moves + [game.result]) + "\n"
