#!/usr/bin/env python3
"""A stub HTTP server for the tests: it listens on 127.0.0.1 on a free port,
prints "PORT <n>" on a line of its own, records every request (request line,
headers, an empty line) into the log file, and answers from a table of routes
given on the command line:

    stub_http.py --log FILE [--route PATH SPEC]... [--lifetime SECONDS]

PATH is matched without the query. SPEC is one of
    STATUS[:BODY]      that status with that body ("200:ok", "500")
    redirect:TARGET    302 to TARGET
    stall[:SECONDS]    no answer for that long (60 s when not given)
    bytes:N            status 200 with N bytes of "x"
Any other path gets 404. The server ends on SIGTERM, or after --lifetime
seconds (120 when not given), so that a crashed test leaves nothing behind.
"""

import argparse
import http.server
import os
import signal
import sys
import threading
import time


def parse_args():
    p = argparse.ArgumentParser()
    p.add_argument("--log", required=True)
    p.add_argument("--route", nargs=2, action="append", default=[], metavar=("PATH", "SPEC"))
    p.add_argument("--lifetime", type=float, default=120.0)
    return p.parse_args()


ARGS = parse_args()
ROUTES = dict(ARGS.route)
LOG_LOCK = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, format, *args):  # keep stderr quiet
        pass

    def record(self):
        with LOG_LOCK, open(ARGS.log, "a", encoding="latin-1") as f:
            f.write(self.requestline + "\n")
            for key, value in self.headers.items():
                f.write("%s: %s\n" % (key, value))
            f.write("\n")

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for key, value in headers:
            self.send_header(key, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.record()
        route = ROUTES.get(self.path.split("?", 1)[0])
        if route is None:
            self.answer(404, b"not found")
        elif route.startswith("redirect:"):
            self.answer(302, headers=[("Location", route[len("redirect:"):])])
        elif route == "stall" or route.startswith("stall:"):
            time.sleep(float(route[6:]) if route.startswith("stall:") else 60.0)
        elif route.startswith("bytes:"):
            n = int(route[len("bytes:"):])
            self.send_response(200)
            self.send_header("Content-Length", str(n))
            self.end_headers()
            chunk = b"x" * 65536
            try:
                while n > 0:
                    self.wfile.write(chunk[: min(n, len(chunk))])
                    n -= len(chunk)
            except OSError:
                pass  # the client stopped reading
        else:
            status, _, body = route.partition(":")
            self.answer(int(status), body.encode("latin-1"))


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    timer = threading.Timer(ARGS.lifetime, lambda: os._exit(0))
    timer.daemon = True
    timer.start()
    sys.stdout.write("PORT %d\n" % server.server_address[1])
    sys.stdout.flush()
    server.serve_forever()


if __name__ == "__main__":
    main()
