#!/usr/bin/env python3
"""A scriptable UCI engine for the engine manager's tests (standard library only).

Its settings come from the file "<program path>.cfg" beside it, lines of
key=value: mode, name, author, move, delay, lines. Every start appends a line to
"<program path>.started" and every line received goes, as Python's repr of
the raw bytes, to "<program path>.in", so a test can see what was started and
sent.

Modes:
  normal    answers uci, isready and go ("info" lines, then "bestmove <move>")
  silent    reads its input and never answers
  slow      handshake after <delay> seconds; go is answered only after "stop"
  hang      handshake as normal; go is never answered, "stop" ignored
  illegal   go gives "bestmove e2e5"
  crash     exits with code 3 on go
  flood     go gives <lines> (20000) "info" lines, then the best move
  longline  go gives one 100 KiB "info string" line, then the best move
  ponder    go gives "   bestmove <move> ponder e7e5" (leading blanks)
  null      go gives "bestmove 0000"
  none      go gives "bestmove (none)"
  upper     "ID NAME", "ID AUTHOR", "UCIOK" and "READYOK" in capitals
  strict    ignores every line that does not end with LF alone
  noname    sends no "id name" line
"""
import os
import sys
import time


def read_config(path):
    cfg = {"mode": "normal", "name": "Fake", "author": "Tests", "move": "e2e4", "delay": "2",
           "lines": "20000"}
    try:
        with open(path + ".cfg", encoding="utf-8") as f:
            for raw in f:
                key, sep, value = raw.rstrip("\n").partition("=")
                if sep:
                    cfg[key.strip()] = value
    except OSError:
        pass
    return cfg


def main():
    me = sys.argv[0]
    cfg = read_config(me)
    mode = cfg["mode"]
    with open(me + ".started", "a", encoding="utf-8") as f:
        f.write("%d\n" % os.getpid())
    log = open(me + ".in", "ab", buffering=0)
    out = sys.stdout.buffer

    def say(text):
        out.write(text.encode("utf-8") + b"\n")
        out.flush()

    def best(move):
        if mode == "ponder":
            say("   bestmove %s ponder e7e5" % move)
        else:
            say("bestmove " + move)

    searching = False
    for raw in iter(sys.stdin.buffer.readline, b""):
        log.write(repr(raw).encode("ascii") + b"\n")
        if mode == "silent":
            continue
        if mode == "strict" and (not raw.endswith(b"\n") or raw.endswith(b"\r\n")):
            continue
        cmd = raw.decode("utf-8", "replace").strip()
        if cmd == "uci":
            if mode == "slow":
                time.sleep(float(cfg["delay"]))
            if mode == "upper":
                say("ID NAME " + cfg["name"])
                say("ID AUTHOR " + cfg["author"])
                say("UCIOK")
            else:
                if mode != "noname":
                    say("id name " + cfg["name"])
                say("id author " + cfg["author"])
                say("uciok")
        elif cmd == "isready":
            say("READYOK" if mode == "upper" else "readyok")
        elif cmd.startswith("go"):
            searching = True
            if mode == "crash":
                sys.exit(3)
            if mode in ("slow", "hang"):
                continue
            if mode == "flood":
                for i in range(int(cfg["lines"])):
                    say("info depth %d nodes %d" % (i % 30 + 1, i * 100))
            elif mode == "longline":
                say("info string " + "x" * (100 * 1024))
            else:
                say("info depth 1 score cp 20 pv " + cfg["move"])
            searching = False
            if mode == "illegal":
                best("e2e5")
            elif mode == "null":
                best("0000")
            elif mode == "none":
                best("(none)")
            else:
                best(cfg["move"])
        elif cmd == "stop":
            if searching and mode == "slow":
                searching = False
                best(cfg["move"])
        elif cmd == "quit":
            break


if __name__ == "__main__":
    main()
