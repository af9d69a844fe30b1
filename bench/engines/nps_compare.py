#!/usr/bin/env python3
"""Nodes per second of two UCI engines on the bench positions.

Each position is searched with "go infinite" and stopped after --seconds;
the nodes and time of the last "info" line that has both give that search's
figure. The two engines take turns position by position (A then B, and the
other order on the next round), so that a load that changes over time falls
on both alike. A round's figure is its nodes over its time summed over the
positions; the median of the rounds is reported, and per position the median
of its ratios.

    nps_compare.py A B [--seconds 10] [--rounds 5] [--hash 32]
                   [--positions FILE] [--first N] [--json OUT]

A and B are engine programs, each run in a temporary folder. Hash is set
where the engine lists it, an option named Threads or "Number of Threads" to
1, OwnBook and Ponder off; --options-a and --options-b add NAME=VALUE pairs,
separated by commas, for "setoption".
"""

import argparse
import json
import os
import select
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def read_positions(path):
    fens = []
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                fens.append(line)
    return fens


class Engine:
    def __init__(self, program, options, hash_mb):
        self.program = program
        self.folder = tempfile.TemporaryDirectory(prefix="nps_compare_")
        self.proc = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, cwd=self.folder.name, bufsize=0)
        self.buf = b""
        self.send("uci")
        names = []
        for line in self.until("uciok", 30):
            if line.startswith("option name "):
                names.append(line[12:].split(" type ")[0])
        for name in names:
            if name in ("Threads", "Number of Threads"):
                self.send("setoption name %s value 1" % name)
            elif name == "Hash":
                self.send("setoption name Hash value %d" % hash_mb)
            elif name == "OwnBook":
                self.send("setoption name OwnBook value false")
            elif name == "Ponder":
                self.send("setoption name Ponder value false")
        for name, value in options:
            self.send("setoption name %s value %s" % (name, value))
        self.ready()

    def send(self, line):
        self.proc.stdin.write((line + "\n").encode())

    def line(self, timeout):
        deadline = time.monotonic() + timeout
        while b"\n" not in self.buf:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("%s: no answer" % self.program)
            r, _, _ = select.select([self.proc.stdout], [], [], left)
            if r:
                chunk = os.read(self.proc.stdout.fileno(), 65536)
                if not chunk:
                    raise EOFError("%s ended" % self.program)
                self.buf += chunk
        text, self.buf = self.buf.split(b"\n", 1)
        return text.decode("latin1").rstrip("\r")

    def until(self, prefix, timeout):
        deadline = time.monotonic() + timeout
        while True:
            line = self.line(max(0.01, deadline - time.monotonic()))
            yield line
            if line.startswith(prefix):
                return

    def ready(self):
        self.send("isready")
        for _ in self.until("readyok", 60):
            pass

    def cpu_ms(self):
        """The engine's processor time so far, user and system."""
        try:
            with open("/proc/%d/stat" % self.proc.pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            return (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK")
        except (OSError, IndexError, ValueError):
            return None

    def search(self, fen, seconds):
        """Nodes and milliseconds of the last info line of one search, and the
        processor milliseconds the engine had used when that line came."""
        self.send("ucinewgame")
        self.ready()
        self.send("position fen " + fen)
        cpu0 = self.cpu_ms()
        self.send("go infinite")
        start = time.monotonic()
        last = None
        stopped = False
        while True:
            left = start + seconds - time.monotonic()
            if not stopped and left <= 0:
                self.send("stop")
                stopped = True
            try:
                line = self.line(left if not stopped else 30)
            except TimeoutError:
                if stopped:
                    raise
                continue
            words = line.split()
            if words and words[0] == "info" and "nodes" in words and "time" in words:
                nodes = int(words[words.index("nodes") + 1])
                ms = int(words[words.index("time") + 1])
                cpu = self.cpu_ms()
                if ms > 0 and cpu is not None and cpu0 is not None:
                    last = (nodes, ms, max(1.0, cpu - cpu0))
            if words and words[0] == "bestmove":
                break
        return last

    def close(self):
        try:
            self.send("quit")
            self.proc.wait(5)
        except Exception:
            self.proc.kill()
        self.folder.cleanup()


def parse_options(text):
    out = []
    for item in filter(None, (text or "").split(",")):
        name, value = item.split("=", 1)
        out.append((name, value))
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("a")
    ap.add_argument("b")
    ap.add_argument("--seconds", type=float, default=10)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--hash", type=int, default=32)
    ap.add_argument("--positions", default=os.path.join(HERE, "bench_positions.fen"))
    ap.add_argument("--first", type=int, default=0, help="only the first N positions")
    ap.add_argument("--options-a", default="")
    ap.add_argument("--options-b", default="")
    ap.add_argument("--json", help="write every search's figures here")
    args = ap.parse_args()

    fens = read_positions(args.positions)
    if args.first:
        fens = fens[:args.first]
    programs = [os.path.abspath(args.a), os.path.abspath(args.b)]
    options = [parse_options(args.options_a), parse_options(args.options_b)]
    engines = [Engine(programs[i], options[i], args.hash) for i in range(2)]
    # results[engine][round][position] = (nodes, ms)
    results = [[[None] * len(fens) for _ in range(args.rounds)] for _ in range(2)]
    try:
        for r in range(args.rounds):
            for p, fen in enumerate(fens):
                order = (0, 1) if (r + p) % 2 == 0 else (1, 0)
                for e in order:
                    results[e][r][p] = engines[e].search(fen, args.seconds)
                na, ma, ca = results[0][r][p] or (0, 1, 1)
                nb, mb, cb = results[1][r][p] or (0, 1, 1)
                print("round %d position %2d: %9.0f / %9.0f nps, per processor second %9.0f / %9.0f" %
                      (r + 1, p + 1, na * 1000 / ma, nb * 1000 / mb, na * 1000 / ca, nb * 1000 / cb), flush=True)
    finally:
        for e in engines:
            e.close()

    # Both searches of a position must have a figure for either to count.
    def both(r, p):
        return results[0][r][p] and results[1][r][p] and results[1][r][p][0]

    def round_nps(e, r, clock):
        got = [results[e][r][p] for p in range(len(fens)) if both(r, p)]
        return sum(x[0] for x in got) * 1000 / max(1, sum(x[clock] for x in got))

    print()
    for clock, label in ((1, "nodes per second"), (2, "nodes per processor second")):
        med = [statistics.median(round_nps(e, r, clock) for r in range(args.rounds)) for e in range(2)]
        per_position = []
        for p in range(len(fens)):
            ratios = [(results[0][r][p][0] / results[0][r][p][clock]) / (results[1][r][p][0] / results[1][r][p][clock])
                      for r in range(args.rounds) if both(r, p)]
            if ratios:
                per_position.append(statistics.median(ratios))
        print(label + ":")
        for e in range(2):
            rounds = ", ".join("%.0f" % round_nps(e, r, clock) for r in range(args.rounds))
            print("  %s: median %.0f (rounds %s)" % (os.path.basename(programs[e]), med[e], rounds))
        print("  ratio %.3f; per position median ratio: min %.2f, median %.2f, max %.2f" %
              (med[0] / med[1], min(per_position), statistics.median(per_position), max(per_position)))
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"programs": programs, "fens": fens, "results": results}, f)


if __name__ == "__main__":
    main()
