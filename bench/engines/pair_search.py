#!/usr/bin/env python3
"""Nodes per processor second of two builds of a UCI engine, searched in pairs.

For each bench position both builds are started at the same time on one
processor (taskset), given Hash (32 MB), and searched with "go infinite"
for --seconds; the figure of each is the nodes of its last "info" line over
the processor time it used, and the pair's figure B's over A's. Both get
the same share of the same processor at the same time, so on a loaded
machine the pairs agree within about a per cent where separate runs differ
by a third; both search the same tree, so they reach the same depths.

    pair_search.py A B [--seconds 3] [--cpu 2] [--hash 32]
                   [--positions FILE] [--only 1,5,22-31]
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TICK = os.sysconf("SC_CLK_TCK")


def read_positions(path):
    with open(path) as f:
        return [l.strip() for l in f if l.strip() and not l.startswith("#")]


def numbers(text, count):
    if not text:
        return list(range(1, count + 1))
    out = []
    for part in text.split(","):
        lo, _, hi = part.partition("-")
        out.extend(range(int(lo), int(hi or lo) + 1))
    return [n for n in out if 1 <= n <= count]


class Engine:
    def __init__(self, program, cpu, hash_mb):
        # Each in a temporary folder: engines may write logs where they run.
        self.folder = tempfile.TemporaryDirectory(prefix="pair_search_")
        self.proc = subprocess.Popen(["taskset", "-c", str(cpu), program], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1,
                                     cwd=self.folder.name)
        self.send("uci")
        self.until("uciok")
        self.send("setoption name Hash value %d" % hash_mb)
        self.send("isready")
        self.until("readyok")

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def until(self, word):
        last = ""
        for line in self.proc.stdout:
            if " nodes " in line:
                last = line
            if line.startswith(word):
                return last
        raise RuntimeError("the engine ended before " + word)

    def cpu_seconds(self):
        with open("/proc/%d/stat" % self.proc.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / TICK

    def close(self):
        self.send("quit")
        self.proc.wait()
        self.folder.cleanup()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("a")
    ap.add_argument("b")
    ap.add_argument("--seconds", type=float, default=3.0)
    ap.add_argument("--cpu", type=int, default=2)
    ap.add_argument("--hash", type=int, default=32)
    ap.add_argument("--positions", default=os.path.join(HERE, "bench_positions.fen"))
    ap.add_argument("--only", default="", help="position numbers from 1, e.g. 1,5,22-31")
    args = ap.parse_args()
    programs = [os.path.abspath(args.a), os.path.abspath(args.b)]
    fens = read_positions(args.positions)
    ratios = []
    for n in numbers(args.only, len(fens)):
        engines = [Engine(p, args.cpu, args.hash) for p in programs]
        start = [e.cpu_seconds() for e in engines]
        for e in engines:
            e.send("position fen " + fens[n - 1])
            e.send("go infinite")
        time.sleep(args.seconds)
        rates = []
        for e, s in zip(engines, start):
            e.send("stop")
            last = e.until("bestmove")
            used = e.cpu_seconds() - s
            e.close()
            m = re.search(r" nodes (\d+)", last)
            if not m or used <= 0:
                sys.exit("position %d: no node count from %s" % (n, e.proc.args[-1]))
            rates.append(int(m.group(1)) / used)
        ratios.append(rates[1] / rates[0])
        print("position %2d: %10.0f %10.0f  B/A %.3f" % (n, rates[0], rates[1], ratios[-1]), flush=True)
    if ratios:
        print("B/A: median %.4f, mean %.4f, range %.3f to %.3f" %
              (statistics.median(ratios), statistics.mean(ratios), min(ratios), max(ratios)))


if __name__ == "__main__":
    main()
