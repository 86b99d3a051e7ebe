"""Runs the fake online service (tests/fake_nimbo) for one session test and
tells the programs under test how to reach it."""
import json
import os
import shutil
import subprocess
import tempfile
import time
import urllib.request

import kestime_fcitx as kf

FAKE_NIMBO_DIR = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "fake_nimbo")


class FakeNimbo:
    """The fake service; start() needs the build's message classes (pyproto)."""

    def __init__(self):
        self.proc = None
        self.workdir = None
        self.log = None
        self.info = {}

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def start(self, proto_dir, script_dir=FAKE_NIMBO_DIR):
        self.workdir = tempfile.mkdtemp(prefix="kestime-e2e-nimbo-")
        ports = os.path.join(self.workdir, "ports.json")
        env = dict(os.environ, PYTHONPATH=proto_dir + ":" + script_dir, PYTHONDONTWRITEBYTECODE="1")
        self.log = open(os.path.join(self.workdir, "fake.log"), "w")
        self.proc = subprocess.Popen(["/usr/bin/python3", os.path.join(script_dir, "fake_nimbo.py"),
                                      "--workdir", self.workdir, "--port-file", ports],
                                     stdout=self.log, stderr=subprocess.STDOUT, env=env)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and self.proc.poll() is None:
            try:
                with open(ports) as f:
                    self.info = json.load(f)
                return self
            except (OSError, ValueError):
                time.sleep(0.05)
        self.stop()
        raise kf.SessionError("the fake online service did not start")

    def env(self):
        """What the module and the programs need to reach the fake; nothing when it is not running."""
        if not self.running():
            return {}
        host = "127.0.0.1:%d" % self.info["https"]
        # The anonymous login is the one call served over plain http.
        return {"NIMBO_SERVICE_HOST": "127.0.0.1:%d" % self.info["http"], "NIMBO_LOG_HOST": host,
                "NIMBO_ACCOUNT_HOST": host, "NIMBO_RESOURCE_HOST": host, "NIMBO_CA_FILE": self.info["cert"],
                "NIMBO_LOW_SPEED_TIME": "5"}

    def control(self, path, body=None):
        """GET (no body) or POST one of the fake's control paths; its JSON answer."""
        data = None if body is None else json.dumps(body).encode()
        url = "http://127.0.0.1:%d%s" % (self.info["http"], path)
        with urllib.request.urlopen(url, data=data, timeout=20) as reply:
            return json.loads(reply.read() or b"null")

    def requests(self, cmd):
        return [r for r in self.control("/_fake/requests") if str(r.get("cmd")) == cmd]

    def violations(self):
        return self.control("/_fake/violations")

    def pace_dictionaries(self, chunk, interval):
        """Dictionary files are sent chunk bytes every interval seconds from now on."""
        return self.control("/_fake/dict_pace", {"chunk": chunk, "interval": interval})

    def issued_codes(self):
        return [r["issued_code"] for r in self.requests("105") if "issued_code" in r]

    def stop(self):
        # Bounded as the session's own processes are: a fake that does not end
        # on SIGTERM (once in a busy run, every check done) must not hold the
        # test until ctest's time-out.
        if self.proc is not None and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                print("the fake online service did not end on SIGTERM within 10 s: killed")
                self.proc.kill()
                self.proc.wait()
        if self.log:
            self.log.close()
            self.log = None
        if self.workdir:
            shutil.rmtree(self.workdir, ignore_errors=True)
            self.workdir = None
