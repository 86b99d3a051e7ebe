#!/usr/bin/python3
"""A local fake of the online service for the tests of libnimbo.

Listens on 127.0.0.1 over plain HTTP and over TLS (certificate made at start with
openssl). Requests of known commands are unscrambled, decoded and checked strictly;
every breach is recorded as a violation, which the tests expect to be empty. Replies
come from a per-command script, faults included.

Control (JSON, on either port):
  POST /_fake/script      {"cmd": "1017", "replies": [plan, ...]}: replies in order,
                          the last one repeats. A plan has "kind" (reply, status500,
                          empty200, garbage, unparsable, empty_gzip, wrong_key, hang,
                          drop, redirect, bomb, drip), the reply fields of the command, an
                          optional "status", and "expect" (envelope values to insist on).
                          "drip" sends the reply "chunk" bytes (2) every "interval"
                          seconds (1.0): fast enough never to look stalled.
  GET  /_fake/requests    every recorded request
  GET  /_fake/violations  every recorded violation
  POST /_fake/dict_pace   {"chunk": C, "interval": S}: dictionary files (/dict/) and
                          linked user files (/udfile/) are sent C bytes every S
                          seconds from now on, a slow line;
                          {} sends them at once again
  POST /_fake/reset       forget scripts, requests, violations and the pace
Plain transport endpoints for the HTTP layer: /raw/ok, /raw/notfound, /raw/redirect,
/raw/hang, /raw/drop, /raw/echo, /raw/size?n=N, /raw/drip?n=N&chunk=C&interval=S.
"""

import argparse
import json
import os
import re
import signal
import socket
import ssl
import subprocess
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

# The generated message classes come through PYTHONPATH (see fake_nimbo.cpp).
import nimbo_catalogue
from nimbo_commands import COMMANDS
import nimbo_account  # XML account and user-data commands
from nimbo_wire import gzip_bomb, scramble, unscramble, xor_head


class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.stop = threading.Event()
        self.reset()

    def reset(self):
        with self.lock:
            self.scripts = {}
            self.dict_pace = None
            self.requests = []
            self.violations = []

    def next_reply(self, cmd, default):
        with self.lock:
            queue = self.scripts.get(cmd)
            if not queue:
                return dict(default)
            return queue.pop(0) if len(queue) > 1 else dict(queue[0])

    def record(self, entry, violations):
        with self.lock:
            self.requests.append(entry)
            self.violations.extend("%s: %s" % (entry.get("cmd", entry["path"]), v) for v in violations)


STATE = State()
QUERY_RE = re.compile(r"v=([^&]*)&c=([^&]*)&t=([^&]*)")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "fake-nimbo/1"

    def log_message(self, fmt, *args):
        sys.stderr.write("%s %s\n" % (self.server.label, fmt % args))

    # ---- plumbing ----------------------------------------------------------------
    def send(self, status, body=b"", headers=None):
        self.send_response(status)
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if body:
            self.wfile.write(body)

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def drop(self):
        self.close_connection = True
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def hang(self):
        self.close_connection = True
        deadline = time.time() + 120
        while not STATE.stop.is_set() and time.time() < deadline:
            time.sleep(0.05)

    def drip(self, status, body, chunk, interval):
        """Headers at once, then the body a few bytes at a time until it is all sent."""
        self.close_connection = True
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        for start in range(0, len(body), chunk):
            if STATE.stop.wait(interval):
                return
            try:
                self.wfile.write(body[start:start + chunk])
                self.wfile.flush()
            except OSError:
                return  # the client gave up

    def do_GET(self):
        self.dispatch(b"")

    def do_POST(self):
        self.dispatch(self.read_body())

    def dispatch(self, body):
        url = urlsplit(self.path)
        if nimbo_account.handles(url.path):
            return nimbo_account.dispatch(self, url, body, STATE)
        if url.path.startswith("/_fake/"):
            return self.control(url.path, body)
        if url.path.startswith("/raw/"):
            return self.raw(url, body)
        if url.path.startswith("/dict/"):
            STATE.record({"path": url.path, "query": url.query, "method": self.command, "tls": self.server.tls}, [])
            with STATE.lock:
                pace = STATE.dict_pace
            status, data = nimbo_catalogue.dictionary_file(url.path)
            if pace:
                return self.drip(status, data, pace["chunk"], pace["interval"])
            return self.send(status, data)
        return self.protocol(url, body)

    # ---- control -----------------------------------------------------------------
    def control(self, path, body):
        if path == "/_fake/script":
            plan = json.loads(body or b"{}")
            with STATE.lock:
                STATE.scripts[str(plan["cmd"])] = list(plan["replies"])
            return self.send(200, b"{}")
        if path == "/_fake/dict_pace":
            pace = json.loads(body or b"{}")
            with STATE.lock:
                STATE.dict_pace = ({"chunk": int(pace["chunk"]), "interval": float(pace["interval"])}
                                   if pace else None)
            return self.send(200, b"{}")
        if path == "/_fake/reset":
            STATE.reset()
            return self.send(200, b"{}")
        if path in ("/_fake/requests", "/_fake/violations"):
            with STATE.lock:
                data = STATE.requests if path.endswith("requests") else STATE.violations
                text = json.dumps(data).encode()
            return self.send(200, text, {"Content-Type": "application/json"})
        return self.send(404, b"unknown control")

    # ---- transport endpoints -----------------------------------------------------
    def raw(self, url, body):
        name = url.path[len("/raw/"):]
        STATE.record({"path": url.path, "query": url.query, "method": self.command,
                      "content_types": self.headers.get_all("Content-Type") or [],
                      "body_length": len(body), "tls": self.server.tls}, [])
        if name == "ok":
            if "followed" in url.query:
                with STATE.lock:
                    STATE.violations.append("a redirect was followed")
            return self.send(200, b"hello from fake")
        if name == "notfound":
            return self.send(404, b"no such page")
        if name == "redirect":
            return self.send(302, b"moved", {"Location": "/raw/ok?followed=1"})
        if name == "hang":
            return self.hang()
        if name == "drop":
            return self.drop()
        if name == "echo":
            text = "%s %d %s" % (self.command, len(body), body.decode("latin-1"))
            return self.send(200, text.encode("latin-1"))
        if name == "drip":
            q = parse_qs(url.query)
            return self.drip(200, b"x" * int(q.get("n", ["64"])[0]), int(q.get("chunk", ["2"])[0]),
                             float(q.get("interval", ["1.0"])[0]))
        if name == "size":
            n = int(parse_qs(url.query).get("n", ["0"])[0])
            return self.send(200, b"x" * n)
        return self.send(404, b"unknown raw endpoint")

    # ---- protocol-buffer commands ------------------------------------------------
    def protocol(self, url, body):
        violations = []
        entry = {"path": url.path, "query": url.query, "method": self.command, "tls": self.server.tls}
        match = QUERY_RE.fullmatch(url.query)
        if not match:
            violations.append("query %r is not v=..&c=..&t=.." % url.query)
            STATE.record(entry, violations)
            return self.send(400, b"bad query")
        version, cmd, stamp = match.groups()
        entry["cmd"] = cmd
        command = COMMANDS.get(cmd)
        if command is None:
            violations.append("unknown command")
            STATE.record(entry, violations)
            return self.send(404, b"unknown command")
        if not re.fullmatch(r"\d{14}", stamp):
            violations.append("t=%r is not 14 digits" % stamp)
        if version != command["version"]:
            violations.append("v=%r, expected %r" % (version, command["version"]))
        if url.path != command["path"]:
            violations.append("path %r, expected %r" % (url.path, command["path"]))
        if self.command != "POST":
            violations.append("method %s, expected POST" % self.command)
        ctypes = self.headers.get_all("Content-Type") or []
        if ctypes != ["application/protobuf"]:
            violations.append("content types %r, expected exactly ['application/protobuf']" % ctypes)
        entry["content_types"] = ctypes
        plan = STATE.next_reply(cmd, command["default"])
        try:
            plain = unscramble(body, stamp)
            request = command["request"]()
            request.ParseFromString(plain)
            entry.update(command["check"](request, violations, plan))
        except Exception as e:  # a request we cannot read is the client's fault
            violations.append("request body unreadable: %s" % e)
        STATE.record(entry, violations)
        return self.answer(command, plan, stamp)

    def answer(self, command, plan, stamp):
        kind = plan.get("kind", "reply")
        if kind == "hang":
            return self.hang()
        if kind == "drop":
            return self.drop()
        if kind == "redirect":
            return self.send(302, b"moved", {"Location": "/raw/ok?followed=1"})
        if kind == "empty200":
            return self.send(200, b"")
        if kind == "garbage":
            return self.send(200, b"this is not a gzip stream at all")
        if kind == "unparsable":
            return self.send(200, scramble(b"\x0a\xff", stamp))
        if kind == "empty_gzip":
            return self.send(200, scramble(b"", stamp))
        if kind == "wrong_key":
            return self.send(200, scramble(command["reply"](plan), "19990101000000"))
        if kind == "drip":
            return self.drip(plan.get("status", 200), scramble(command["reply"](plan), stamp),
                             plan.get("chunk", 2), plan.get("interval", 1.0))
        if kind == "bomb":
            return self.send(200, xor_head(gzip_bomb(plan.get("megabytes", 80)), stamp))
        status = 500 if kind == "status500" else plan.get("status", 200)
        return self.send(status, scramble(command["reply"](plan), stamp))


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, label, tls_context=None):
        super().__init__(("127.0.0.1", 0), Handler)
        self.label = label
        self.tls = tls_context is not None
        if tls_context:
            self.socket = tls_context.wrap_socket(self.socket, server_side=True, do_handshake_on_connect=False)

    def handle_error(self, request, client_address):
        # Clients that refuse our certificate or vanish mid-exchange are expected.
        sys.stderr.write("%s: connection from %s ended: %s\n" % (self.label, client_address, sys.exc_info()[1]))


def make_certificate(workdir):
    cert = os.path.join(workdir, "fake-nimbo-cert.pem")
    key = os.path.join(workdir, "fake-nimbo-key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=localhost",
                    "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--workdir", required=True)
    parser.add_argument("--port-file", required=True)
    args = parser.parse_args()

    cert, key = make_certificate(args.workdir)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    servers = [Server("http"), Server("https", context)]
    for s in servers:
        threading.Thread(target=s.serve_forever, kwargs={"poll_interval": 0.05}, daemon=True).start()

    info = {"http": servers[0].server_address[1], "https": servers[1].server_address[1], "cert": cert}
    nimbo_catalogue.HTTP_BASE = "http://127.0.0.1:%d" % info["http"]
    tmp = args.port_file + ".tmp"
    with open(tmp, "w") as f:
        json.dump(info, f)
    os.rename(tmp, args.port_file)

    signal.signal(signal.SIGTERM, lambda *_: STATE.stop.set())
    signal.signal(signal.SIGINT, lambda *_: STATE.stop.set())
    while not STATE.stop.wait(0.1):
        pass
    for s in servers:
        s.shutdown()
        s.server_close()


if __name__ == "__main__":
    main()
