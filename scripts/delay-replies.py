#!/usr/bin/env python3
"""Runs an engine with every line it writes held back for a fixed delay.

    scripts/delay-replies.py SECONDS ENGINE [ARGS...]

Lines from the interface reach the engine at once; each line of the engine reaches the
interface SECONDS after the engine wrote it (a latency, not a throttle: lines written close
together still arrive close together). This imitates an interface that charges its own
overhead to the engine's clock, so that the engine's time keeping can be tried against it,
for example as an engine command of an XBoard match.
"""
import heapq
import os
import signal
import subprocess
import sys
import threading
import time


def main():
    if len(sys.argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    delay = float(sys.argv[1])
    engine = subprocess.Popen(sys.argv[2:], stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0)

    def forward_signal(number, _frame):
        if engine.poll() is None:
            engine.send_signal(number)

    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, forward_signal)

    def pass_input():
        # The interface's lines go straight through; its end of input closes the engine's.
        stdin = sys.stdin.buffer
        try:
            while True:
                line = stdin.readline()
                if not line:
                    break
                engine.stdin.write(line)
                engine.stdin.flush()
        except (BrokenPipeError, OSError):
            pass
        try:
            engine.stdin.close()
        except OSError:
            pass

    threading.Thread(target=pass_input, daemon=True).start()

    # Each line is written out at its own time: the reader stamps it, the writer waits.
    pending = []
    order = 0
    lock = threading.Condition()
    ended = [False]

    def read_output():
        nonlocal order
        for line in iter(engine.stdout.readline, b""):
            with lock:
                heapq.heappush(pending, (time.monotonic() + delay, order, line))
                order += 1
                lock.notify()
        with lock:
            ended[0] = True
            lock.notify()

    threading.Thread(target=read_output, daemon=True).start()

    out = sys.stdout.buffer
    while True:
        with lock:
            while not pending and not ended[0]:
                lock.wait()
            if not pending:
                break
            due, _, line = pending[0]
            wait = due - time.monotonic()
            if wait > 0:
                lock.wait(wait)
                continue
            heapq.heappop(pending)
        try:
            out.write(line)
            out.flush()
        except (BrokenPipeError, OSError):
            break
    return engine.wait()


if __name__ == "__main__":
    status = main()
    # The input thread may still wait in a read of the interface's line: leave without
    # waiting for it (an ordinary exit would trip over its lock at shutdown).
    os._exit(status if status is not None and status >= 0 else 1)
