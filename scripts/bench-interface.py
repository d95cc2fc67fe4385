#!/usr/bin/env python3
"""Response times of the engine to an interface, over pipes, as a user meets them.

  scripts/bench-interface.py [--engine build/tarnwick] [--runs 10] [CASE ...]

Cases (all by default):
  move-now   "?" sent 1 s into a think of "st 60": milliseconds until the "move" line.
  abandon    "force" and "ping" sent 1 s into that think: milliseconds until the "pong".
  eof        the input closed 2 s into a think of "st 60": milliseconds until the engine exits,
             and the bytes it wrote after the input ended (none expected).

Each figure is printed per run, then as min / median / max. Figures depend on the machine
and its load: quote them from an otherwise idle machine.
"""
import argparse
import os
import select
import statistics
import subprocess
import sys
import time


class Engine:
    def __init__(self, path):
        self.p = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, bufsize=0)
        self.buf = b""

    def send(self, *lines):
        self.p.stdin.write(b"".join(l.encode() + b"\n" for l in lines))

    def line(self, timeout=90.0):
        """The next line of output and the time it was read; None at the end of output."""
        deadline = time.monotonic() + timeout
        while b"\n" not in self.buf:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("no line from the engine")
            ready, _, _ = select.select([self.p.stdout], [], [], left)
            if ready:
                chunk = os.read(self.p.stdout.fileno(), 65536)
                if not chunk:
                    return None, time.monotonic()
                self.buf += chunk
        text, self.buf = self.buf.split(b"\n", 1)
        return text.decode(errors="replace").split(">")[-1], time.monotonic()

    def until(self, test):
        while True:
            text, at = self.line()
            if text is None:
                raise EOFError("the engine ended its output")
            if test(text):
                return text, at

    def close(self):
        if self.p.poll() is None:
            self.p.kill()
        self.p.wait()


def is_thinking(text):
    words = text.split()
    return len(words) >= 4 and all(w.lstrip("-").isdigit() for w in words[:4])


def move_now(path):
    e = Engine(path)
    try:
        e.send("xboard", "new", "st 60", "go")
        time.sleep(1.0)
        sent = time.monotonic()
        e.send("?")
        _, at = e.until(lambda t: t.startswith("move "))
        return (at - sent) * 1000
    finally:
        e.send("quit")
        e.close()


def abandon(path):
    e = Engine(path)
    try:
        e.send("xboard", "new", "st 60", "go")
        time.sleep(1.0)
        sent = time.monotonic()
        e.send("force", "ping 1")
        text, at = e.until(lambda t: t == "pong 1" or t.startswith("move "))
        if text != "pong 1":
            raise RuntimeError("the abandoned search sent a move")
        return (at - sent) * 1000
    finally:
        e.send("quit")
        e.close()


def end_of_input(path):
    e = Engine(path)
    try:
        e.send("xboard", "new", "st 60", "go")
        e.until(is_thinking)
        time.sleep(2.0)
        # What the engine wrote before the end of input is read first.
        while select.select([e.p.stdout], [], [], 0)[0]:
            if not os.read(e.p.stdout.fileno(), 65536):
                break
        e.buf = b""
        e.p.stdin.close()
        closed = time.monotonic()
        written = 0
        while True:
            ready, _, _ = select.select([e.p.stdout], [], [], 90.0)
            if not ready:
                raise TimeoutError("the engine did not end")
            chunk = os.read(e.p.stdout.fileno(), 65536)
            if not chunk:
                break
            written += len(chunk)
        status = e.p.wait()
        elapsed = (time.monotonic() - closed) * 1000
        if status != 0:
            raise RuntimeError("exit status %d" % status)
        return elapsed, written
    finally:
        e.close()


def summary(name, figures, unit="ms"):
    print("%-10s runs %d: min %.1f, median %.1f, max %.1f %s" % (
        name, len(figures), min(figures), statistics.median(figures), max(figures), unit))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", default=os.path.join(here, "..", "build", "tarnwick"))
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("cases", nargs="*", default=["move-now", "abandon", "eof"])
    args = parser.parse_args()
    for case in args.cases:
        if case == "eof":
            runs = [end_of_input(args.engine) for _ in range(args.runs)]
            for ms, written in runs:
                print("eof        %.1f ms, %d bytes written after the end of input" % (ms, written))
            summary("eof", [ms for ms, _ in runs])
            continue
        measure = {"move-now": move_now, "abandon": abandon}.get(case)
        if not measure:
            sys.exit("unknown case: " + case)
        figures = []
        for _ in range(args.runs):
            figures.append(measure(args.engine))
            print("%-10s %.1f ms" % (case, figures[-1]))
        summary(case, figures)


if __name__ == "__main__":
    main()
