#!/usr/bin/env python3
"""A scripted network-play peer for tests (standard library only).

    net_peer.py --connect PORT SCRIPT LOG   connects to 127.0.0.1:PORT
    net_peer.py --listen SCRIPT LOG         listens on a free port of
                                            127.0.0.1 and prints "PORT <n>"

SCRIPT is a JSON list of steps, run in order:
    {"send": "text"}     the text's bytes as Latin-1 ("\\u0000" is a NUL byte,
                         "\\u00ff" the byte 0xff), sent as they stand
    {"big": n}           n bytes "x" without a line end; a send that fails
                         because the program dropped the connection is logged
    {"second": "text"}   (--connect) a second connection that sends the text
                         and logs "second closed" when the program closes it
                         within 3 s, else "second open"
    {"renew": "text"}    the connection ends if the program has not ended it;
                         --connect connects again, --listen takes the next
                         one; until the program keeps it open for 0.3 s
                         after the text has been sent
    {"flood": "text"}    the text as fast as it goes until the connection ends;
                         with "seconds": s, for s seconds, taking a new
                         connection (as "renew" does) whenever one ends;
                         logs "flooded <bytes> <connections>"
    {"hold": s}          keeps the connection for s seconds (or until it ends)
    {"await": "text"}    waits (20 s at most; "seconds" says otherwise) for a
                         received line that starts with the text, after the
                         line the last await found (with "current": true, on
                         the connection open now); logs "awaited <text>" or
                         "await failed <text>"
    {"stall": true}      reads nothing more (the receive buffer is small, so
                         the program's sends back up soon); "stall": false
                         reads again
    {"sleep": s}         waits s seconds
Everything received is logged, one line each ("got <line>"), beside the
steps' own lines. The peer ends after the last step or after 60 s ("life" in
the first step's object says otherwise).
"""
import json
import socket
import sys
import threading
import time

LIFETIME = 60


class Peer:
    def __init__(self, mode, port, log_path):
        self.mode = mode
        self.port = port
        self.log_file = open(log_path, "a", buffering=1, encoding="utf-8", errors="replace")
        self.lock = threading.Lock()
        self.received = threading.Condition(self.lock)
        self.lines = []
        self.cursor = 0
        self.generation = 0
        self.reading = threading.Event()
        self.reading.set()
        self.listener = None
        self.conn = None
        if mode == "listen":
            self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8192)
            self.listener.bind(("127.0.0.1", 0))
            self.listener.listen(4)
            print("PORT %d" % self.listener.getsockname()[1], flush=True)

    def log(self, text):
        with self.lock:
            self.log_file.write(text + "\n")

    def open(self, wait=30):
        if self.mode == "connect":
            conn = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            # A small receive buffer: a stalled peer backs the program up soon.
            conn.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8192)
            conn.settimeout(10)
            conn.connect(("127.0.0.1", self.port))
        else:
            self.listener.settimeout(wait)
            conn, _ = self.listener.accept()
        conn.settimeout(None)
        self.conn = conn
        with self.lock:
            self.generation += 1
            generation = self.generation
        threading.Thread(target=self.reader, args=(conn, generation), daemon=True).start()

    def reader(self, conn, generation):
        buffer = b""
        while True:
            self.reading.wait()
            try:
                data = conn.recv(65536)
            except OSError:
                break
            if not data:
                break
            buffer += data
            while b"\n" in buffer:
                line, buffer = buffer.split(b"\n", 1)
                text = line.rstrip(b"\r").decode("latin-1")
                with self.received:
                    self.log_file.write("got " + text + "\n")
                    self.lines.append((generation, text))
                    self.received.notify_all()
        self.log("closed")

    def await_line(self, prefix, seconds, current):
        end = time.time() + seconds
        with self.received:
            while True:
                for i in range(self.cursor, len(self.lines)):
                    generation, text = self.lines[i]
                    if current and generation != self.generation:
                        continue
                    if text.startswith(prefix):
                        self.cursor = i + 1
                        self.log_file.write("awaited " + prefix + "\n")
                        return True
                left = end - time.time()
                if left <= 0:
                    self.log_file.write("await failed " + prefix + "\n")
                    return False
                self.received.wait(left)

    def send(self, data):
        try:
            self.conn.sendall(data)
            return True
        except OSError as e:
            self.log("send failed: %s" % e.__class__.__name__)
            return False

    def still_open(self, conn, seconds):
        """True when the program has not closed conn within the time."""
        conn.settimeout(seconds)
        try:
            data = conn.recv(1, socket.MSG_PEEK)
            return data != b""
        except socket.timeout:
            return True
        except OSError:
            return False
        finally:
            conn.settimeout(None)

    def run(self, steps):
        self.open()
        for step in steps:
            if "send" in step:
                self.send(step["send"].encode("latin-1"))
            elif "big" in step:
                if not self.send(b"x" * step["big"]):
                    self.log("big refused")
            elif "second" in step:
                other = socket.create_connection(("127.0.0.1", self.port), timeout=10)
                try:
                    other.sendall(step["second"].encode("latin-1"))
                except OSError:
                    pass
                self.log("second open" if self.still_open(other, 3) else "second closed")
                other.close()
            elif "renew" in step:
                self.renew(step["renew"].encode("latin-1"))
            elif "flood" in step:
                self.flood(step["flood"].encode("latin-1") * 64, step.get("seconds"))
            elif "hold" in step:
                end = time.time() + step["hold"]
                while time.time() < end and self.still_open(self.conn, 0.1):
                    pass
            elif "await" in step:
                self.await_line(step["await"], step.get("seconds", 20), step.get("current", False))
            elif "stall" in step:
                if step["stall"]:
                    self.reading.clear()
                else:
                    self.reading.set()
            elif "sleep" in step:
                time.sleep(step["sleep"])
        self.log("done")

    def flood(self, data, seconds):
        sent = 0
        connections = 1
        end = time.time() + (seconds or 0)
        while True:
            while self.send_quietly(data):
                sent += len(data)
                if seconds and time.time() >= end:
                    break
            if not seconds or time.time() >= end:
                break
            # Dropped: the next connection floods on.
            try:
                self.conn.close()
            except OSError:
                pass
            while time.time() < end:
                try:
                    self.open(max(0.05, end - time.time()))
                    connections += 1
                    break
                except OSError:
                    time.sleep(0.02)
        self.log("flooded %d %d" % (sent, connections))

    def send_quietly(self, data):
        try:
            self.conn.sendall(data)
            return True
        except OSError:
            return False

    def renew(self, data):
        try:
            self.conn.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.conn.close()
        end = time.time() + 20
        while time.time() < end:
            try:
                self.open()
            except OSError:
                time.sleep(0.05)
                continue
            if self.send(data) and self.still_open(self.conn, 0.3):
                self.log("renewed")
                return
            self.conn.close()
            time.sleep(0.05)
        self.log("renew failed")


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "--connect":
        mode, port, script, log = "connect", int(sys.argv[2]), sys.argv[3], sys.argv[4]
    elif len(sys.argv) >= 3 and sys.argv[1] == "--listen":
        mode, port, script, log = "listen", 0, sys.argv[2], sys.argv[3]
    else:
        sys.stderr.write(__doc__)
        return 2
    with open(script, encoding="utf-8") as f:
        steps = json.load(f)
    life = steps[0].get("life", LIFETIME) if steps else LIFETIME
    timer = threading.Timer(life, lambda: __import__("os")._exit(1))
    timer.daemon = True
    timer.start()
    Peer(mode, port, log).run(steps)
    return 0


if __name__ == "__main__":
    sys.exit(main())
