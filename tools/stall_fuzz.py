#!/usr/bin/env python3
"""Random positions with pawns on both seventh ranks and pieces behind them: the
kind whose quiescence can grow without end. Each is searched with "go movetime 2",
"go wtime 2000 btime 2000" and "go infinite" followed by "isready" and "stop";
the tool prints the worst delay past each limit, in milliseconds.

usage: stall_fuzz.py [--engine PATH] [--threads N] [--positions N] [--seed S]
"""
import argparse
import queue
import random
import subprocess
import sys
import threading
import time

PIECES = "QRRBBNN"


def random_fen(rng):
    board = [[None] * 8 for _ in range(8)]  # board[rank][file], rank 0 = the first
    for f in range(8):
        if rng.random() < 0.8:
            board[6][f] = "P"
        if rng.random() < 0.8:
            board[1][f] = "p"
    empty = [(r, f) for r in range(8) for f in range(8) if board[r][f] is None]
    rng.shuffle(empty)
    # Kings apart, then a handful of pieces each on the squares left.
    wk = empty.pop()
    bk = next(sq for sq in empty if max(abs(sq[0] - wk[0]), abs(sq[1] - wk[1])) > 1)
    empty.remove(bk)
    board[wk[0]][wk[1]] = "K"
    board[bk[0]][bk[1]] = "k"
    for piece in PIECES[: rng.randint(3, 7)]:
        for p in (piece, piece.lower()):
            r, f = empty.pop()
            board[r][f] = p
    rows = []
    for r in range(7, -1, -1):
        row, empty = "", 0
        for f in range(8):
            if board[r][f] is None:
                empty += 1
            else:
                row += (str(empty) if empty else "") + board[r][f]
                empty = 0
        rows.append(row + (str(empty) if empty else ""))
    return "/".join(rows) + " " + rng.choice("wb") + " - - 0 1"


class Engine:
    def __init__(self, path, threads):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.send("uci")
        self.wait_for("uciok", 10)
        self.send(f"setoption name Threads value {threads}")
        self.send("isready")
        self.wait_for("readyok", 30)

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put((time.monotonic(), line.strip()))

    def send(self, text):
        self.proc.stdin.write(text + "\n")
        self.proc.stdin.flush()
        return time.monotonic()

    def wait_for(self, prefix, timeout):
        """The time the first line beginning with prefix arrived, and the line."""
        end = time.monotonic() + timeout
        while True:
            try:
                at, line = self.lines.get(timeout=max(0.0, end - time.monotonic()))
            except queue.Empty:
                return None, None
            if line.startswith(prefix):
                return at, line

    def quit(self):
        start = self.send("quit")
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            return float("inf")
        return (time.monotonic() - start) * 1000


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--engine", default="build/tolm")
    parser.add_argument("--threads", type=int, default=1)
    parser.add_argument("--positions", type=int, default=100)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    worst = dict.fromkeys(("movetime 2", "wtime 2000", "isready", "stop", "quit"), 0.0)
    worst_fen = {}
    engine = Engine(args.engine, args.threads)
    tried = 0
    while tried < args.positions:
        fen = random_fen(rng)

        # Records the delay past allowed ms; an answer that never came ends the run.
        def note(name, at, start, allowed):
            delay = float("inf") if at is None else (at - start) * 1000 - allowed
            if delay > worst[name]:
                worst[name], worst_fen[name] = delay, fen
            return at is not None

        engine.send("position fen " + fen)
        start = engine.send("go movetime 2")
        at, line = engine.wait_for("bestmove", 30)
        if at is not None and line.split()[1] == "0000":
            continue  # no legal move: nothing was searched
        tried += 1
        answered = note("movetime 2", at, start, 2)
        # The hard limit of a 2000 ms clock is a sixth of it.
        start = engine.send("go wtime 2000 btime 2000")
        answered = answered and note("wtime 2000", engine.wait_for("bestmove", 30)[0], start, 333)
        engine.send("go infinite")
        time.sleep(0.05)
        start = engine.send("isready")
        answered = answered and note("isready", engine.wait_for("readyok", 30)[0], start, 0)
        start = engine.send("stop")
        answered = answered and note("stop", engine.wait_for("bestmove", 30)[0], start, 0)
        if not answered:
            engine.proc.kill()
            return report(tried, args.threads, worst, worst_fen, 1)
        if tried % 10 == 0:
            engine.send("go infinite")
            time.sleep(0.05)
            worst["quit"] = max(worst["quit"], engine.quit())
            engine = Engine(args.engine, args.threads)
    engine.quit()
    return report(tried, args.threads, worst, worst_fen, 0)


def report(tried, threads, worst, worst_fen, status):
    print(f"{tried} positions, Threads {threads}; worst delay past each limit, ms:")
    for name, value in worst.items():
        print(f"  {name:12} {value:9.1f}  {worst_fen.get(name, '')}")
    return status


if __name__ == "__main__":
    sys.exit(main())
