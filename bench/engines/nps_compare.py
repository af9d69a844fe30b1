#!/usr/bin/env python3
"""Nodes per second of two or more UCI engines on the bench positions.

Each position is searched with "go infinite" and stopped after --seconds;
the nodes and time of the last "info" line that has both give that search's
figure, and the processor time the engine had used by then a second one.
The engines take turns position by position, each taking each place in the
order in turn, so that a load that changes over time falls on all alike. A
round's figure is its nodes over its time summed over the positions; the
median of the rounds is reported, and each engine's ratio to the last one
(the reference): the median of the rounds' ratios and of each position's.

    nps_compare.py A B [C ...] [--seconds 10] [--rounds 5] [--hash 32]
                   [--positions FILE] [--first N] [--json OUT]
                   [--options INDEX:NAME=VALUE,...]

The engines are programs, each run in a temporary folder. Hash is set where
the engine lists it, an option named Threads or "Number of Threads" to 1,
OwnBook and Ponder off; --options adds NAME=VALUE pairs, separated by
commas, for "setoption" to the engine at INDEX (from 0).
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
    ap.add_argument("programs", nargs="+", help="two or more engines; the last is the reference")
    ap.add_argument("--seconds", type=float, default=10)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--hash", type=int, default=32)
    ap.add_argument("--positions", default=os.path.join(HERE, "bench_positions.fen"))
    ap.add_argument("--first", type=int, default=0, help="only the first N positions")
    ap.add_argument("--options", action="append", default=[],
                    help="INDEX:NAME=VALUE,... setoption pairs for the engine at INDEX (from 0)")
    ap.add_argument("--json", help="write every search's figures here")
    args = ap.parse_args()
    if len(args.programs) < 2:
        ap.error("two engines or more")

    fens = read_positions(args.positions)
    if args.first:
        fens = fens[:args.first]
    programs = [os.path.abspath(p) for p in args.programs]
    count = len(programs)
    options = [[] for _ in programs]
    for item in args.options:
        index, pairs = item.split(":", 1)
        options[int(index)] += parse_options(pairs)
    engines = [Engine(programs[i], options[i], args.hash) for i in range(count)]
    names = [os.path.basename(p) for p in programs]
    # results[engine][round][position] = (nodes, ms, processor ms)
    results = [[[None] * len(fens) for _ in range(args.rounds)] for _ in range(count)]
    try:
        for r in range(args.rounds):
            for p, fen in enumerate(fens):
                # Each engine takes each place in the order in turn.
                start = (r + p) % count
                for k in range(count):
                    e = (start + k) % count
                    results[e][r][p] = engines[e].search(fen, args.seconds)
                figures = []
                for e in range(count):
                    n, ms, cpu = results[e][r][p] or (0, 1, 1)
                    figures.append("%9.0f (%9.0f)" % (n * 1000 / ms, n * 1000 / cpu))
                print("round %d position %2d: %s" % (r + 1, p + 1, " / ".join(figures)), flush=True)
    finally:
        for e in engines:
            e.close()

    # A position counts in a round when every engine has a figure for it.
    def counted(r, p):
        return all(results[e][r][p] and results[e][r][p][0] for e in range(count))

    def round_nps(e, r, clock):
        got = [results[e][r][p] for p in range(len(fens)) if counted(r, p)]
        return sum(x[0] for x in got) * 1000 / max(1, sum(x[clock] for x in got))

    ref = count - 1
    print()
    for clock, label in ((1, "nodes per second (the engines' own clocks)"), (2, "nodes per processor second")):
        print(label + ":")
        for e in range(count):
            rounds = [round_nps(e, r, clock) for r in range(args.rounds)]
            line = "  %-16s median %9.0f (rounds %s)" % (names[e], statistics.median(rounds),
                                                      ", ".join("%.0f" % x for x in rounds))
            if e != ref:
                ratios = [rounds[r] / round_nps(ref, r, clock) for r in range(args.rounds)]
                per_position = []
                for p in range(len(fens)):
                    pr = [(results[e][r][p][0] / results[e][r][p][clock]) /
                          (results[ref][r][p][0] / results[ref][r][p][clock])
                          for r in range(args.rounds) if counted(r, p)]
                    if pr:
                        per_position.append(statistics.median(pr))
                line += "\n  %-16s to %s: median of the rounds' ratios %.3f (%s); per position median %.2f" % (
                    "", names[ref], statistics.median(ratios), ", ".join("%.2f" % x for x in ratios),
                    statistics.median(per_position))
            print(line)
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"programs": programs, "fens": fens, "results": results}, f)


if __name__ == "__main__":
    main()
