#!/usr/bin/env python3
"""Processor time of two builds of a bench program, run side by side.

Each pair starts A and B at the same time on one processor (taskset), a
different processor for each pair, so both share that processor's load,
clock and caches alike; the figure of a pair is B's processor time over A's.
On a loaded machine this ratio varies by a few per cent from pair to pair,
where separate runs vary by a third. The bench programs must search the
same tree (their last lines, the signatures, are compared).

    bench_pairs.py A B [--args "9"] [--pairs 8] [--cpus 2-14]
"""

import argparse
import os
import statistics
import subprocess
import sys


def cpu_list(text):
    cpus = []
    for part in text.split(","):
        lo, _, hi = part.partition("-")
        cpus.extend(range(int(lo), int(hi or lo) + 1))
    return cpus


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("a")
    ap.add_argument("b")
    ap.add_argument("--args", default="", help="the bench programs' arguments, for example the depth")
    ap.add_argument("--pairs", type=int, default=8)
    ap.add_argument("--cpus", default="0-%d" % (os.cpu_count() - 1), help="processors to take in turn")
    opt = ap.parse_args()
    # taskset looks a bare name up in PATH: a program in this folder would
    # not start, and two empty outputs would pass for the same tree.
    opt.a, opt.b = os.path.abspath(opt.a), os.path.abspath(opt.b)
    cpus = cpu_list(opt.cpus)
    args = opt.args.split()
    ratios = []
    for i in range(opt.pairs):
        cpu = str(cpus[(i * 5) % len(cpus)])
        procs = [subprocess.Popen(["taskset", "-c", cpu, p] + args, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL) for p in (opt.a, opt.b)]
        times, statuses = {}, {}
        while len(times) < 2:
            pid, status, usage = os.wait4(-1, 0)
            times[pid] = usage.ru_utime + usage.ru_stime
            statuses[pid] = status
        lasts = []
        for program, proc in zip((opt.a, opt.b), procs):
            lines = proc.stdout.read().decode(errors="replace").strip().splitlines()
            if statuses[proc.pid] != 0 or not lines:
                sys.exit("%s did not run (status %d, %d lines)" % (program, statuses[proc.pid], len(lines)))
            lasts.append(lines[-1].split(" nodes")[0])
        if lasts[0] != lasts[1]:
            sys.exit("the two programs searched different trees: %r, %r" % tuple(lasts))
        ta, tb = times[procs[0].pid], times[procs[1].pid]
        ratios.append(tb / ta)
        print("pair %d, processor %s: %.2f s, %.2f s, B/A %.3f" % (i + 1, cpu, ta, tb, tb / ta), flush=True)
    print("B's processor time over A's: median %.3f, mean %.3f, range %.3f to %.3f" %
          (statistics.median(ratios), statistics.mean(ratios), min(ratios), max(ratios)))


if __name__ == "__main__":
    main()
