#!/usr/bin/python3
"""Backup and restore of the custom phrases in the private headless fcitx
session, against the fake online service: the probe logs in through the
online library, then runs the account page's backup with its real
confirmation and progress boxes, clicked with xdotool; the phrases are
changed, restored the same way, and after an input reset the module types
the restored phrase. Prints "N passed, N failed".

    /usr/bin/python3 backup_session_e2e.py --devtree <build>/fcitx-devtree --e2e-dir <src>/tests/e2e
        --probe <build>/prefcenter/tests/account_sync_probe --fake-nimbo-dir <src>/tests/fake_nimbo
        --fake-nimbo-proto <build>/tests/fake_nimbo/pyproto --out-dir <folder for the screenshots>
        [--preload <sanitizer runtimes>] [--nss-wrapper <libnss_wrapper.so>]
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.request


def _e2e_dir():
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--e2e-dir", required=True, help="the folder of kestime_fcitx.py")
    return parser.parse_known_args()[0].e2e_dir


# The session harness lives with the other session tests.
sys.path.insert(0, _e2e_dir())
import kestime_fcitx as kf  # noqa: E402
import session_test as st  # noqa: E402
from session_test import Failure, check, check_eq  # noqa: E402

PHONE = "13800138000"
PASSWORD = "fake-pass-1"
ABBREVIATION = "zdyx"
BACKED_UP = "塔文备份"
CHANGED = "改过短语"
KEY_ESCAPE = 0xFF1B
MODAL_RE = re.compile(r"^modal (\S*) (\d+)x(\d+)((?: \S+=\d+,\d+)*)$", re.M)

TESTS = st.Cases()
case = TESTS.case


def phrase_bytes(phrase):
    return b"\xff\xfe" + ("%s=1,%s\n" % (ABBREVIATION, phrase)).encode("utf-16-le")


def phrase_file(session):
    return session.path(".config", "tavrin", "usercustom.bin")


def write_phrase(session, phrase):
    path = phrase_file(session)
    with open(path + ".tmp", "wb") as f:
        f.write(phrase_bytes(phrase))
    os.replace(path + ".tmp", path)


def read_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def offered(ic, abbreviation):
    ic.type(abbreviation)
    words = list(ic.candidates)
    ic.key(KEY_ESCAPE)
    ic.take_commits()
    return words


def seed_user_files(home):
    st.write_settings(home, "[common]\nenzh=1\ninput_mode=1\npreliminary_word_num=5\n")


class FakeService:
    """The fake online service with one account."""

    def __init__(self, script_dir, proto_dir):
        self.workdir = tempfile.mkdtemp(prefix="kestime-backup-nimbo-")
        ports = os.path.join(self.workdir, "ports.json")
        env = dict(os.environ, PYTHONPATH=proto_dir + ":" + script_dir, PYTHONDONTWRITEBYTECODE="1")
        self.log = open(os.path.join(self.workdir, "fake.log"), "w")
        self.proc = subprocess.Popen(["/usr/bin/python3", os.path.join(script_dir, "fake_nimbo.py"),
                                      "--workdir", self.workdir, "--port-file", ports],
                                     stdout=self.log, stderr=subprocess.STDOUT, env=env)
        deadline = time.monotonic() + 30
        self.info = None
        while self.info is None and time.monotonic() < deadline and self.proc.poll() is None:
            try:
                with open(ports) as f:
                    self.info = json.load(f)
            except (OSError, ValueError):
                time.sleep(0.05)
        if self.info is None:
            self.stop()
            raise kf.SessionError("the fake online service did not start")

    def control(self, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        url = "http://127.0.0.1:%d%s" % (self.info["http"], path)
        with urllib.request.urlopen(url, data=data, timeout=20) as reply:
            return json.loads(reply.read() or b"null")

    def requests(self, cmd):
        return [r for r in self.control("/_fake/requests") if str(r.get("cmd")) == cmd]

    def env(self):
        host = "127.0.0.1:%d" % self.info["https"]
        return {"NIMBO_ACCOUNT_HOST": host, "NIMBO_RESOURCE_HOST": host, "NIMBO_CA_FILE": self.info["cert"],
                "NIMBO_LOW_SPEED_TIME": "5", "ASAN_OPTIONS": st.SANITIZER_ASAN_OPTIONS}

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait()
        self.log.close()
        shutil.rmtree(self.workdir, ignore_errors=True)


class Probe:
    """One run of the probe; clicks the buttons of the dialogs it announces."""

    def __init__(self, session, args):
        self.session = session
        self.program = session.launch([ARGS.probe] + list(args), env=FAKE.env(), name="account_sync_probe")
        self.seen = 0

    def next_dialog(self, name):
        """(window, {button: (x, y)}) of the next announced dialog, whose object name must be `name`."""
        def announced():
            found = list(MODAL_RE.finditer(self.program.output()))
            return found[self.seen] if len(found) > self.seen else None

        try:
            match = kf._wait_for(announced, 60, "a dialog of the probe")
        except kf.SessionError:
            raise Failure("no dialog %s; output:\n%s" % (name, self.program.output()))
        self.seen += 1
        check_eq(match.group(1), name, "the dialog shown")
        size = (int(match.group(2)), int(match.group(3)))
        buttons = {}
        for item in match.group(4).split():
            key, _, point = item.partition("=")
            x, y = point.split(",")
            buttons[key] = (int(x), int(y))

        def window():
            for w in self.session.windows_of(self.program.pid):
                if tuple(self.session.window_geometry(w)[2:]) == size:
                    return w
            return None

        return kf._wait_for(window, 30, "the window of %s" % name), buttons

    def transfer(self, mode, shot):
        """Confirms, waits for the result in the progress box and closes it with "确定"."""
        sure, buttons = self.next_dialog("SureDialog")
        time.sleep(0.5)  # announced once shown, perhaps before its first paint
        self.session.screenshot(os.path.join(ARGS.out_dir, shot + "-confirm.png"), sure)
        self.session.click(sure, *buttons["pushButton_2"])
        box, buttons = self.next_dialog("UserUploadDialog")
        self.program.wait_for_output(re.compile(r"^upload_result %d \d$" % mode, re.M), timeout=90)
        time.sleep(0.3)
        self.session.screenshot(os.path.join(ARGS.out_dir, shot + "-result.png"), box)
        self.session.click(box, *buttons["pushButton"])
        check_eq(self.program.wait(60), 0, "the probe's exit code (output:\n%s)" % self.program.output())
        check("upload_result %d 1" % mode in self.program.output(), "outcome: %s" % self.program.output())


# ---------------------------------------------------------------------------
@case
def log_in_at_the_fake_service(session, ic):
    probe = Probe(session, ["login", PHONE, PASSWORD])
    check_eq(probe.program.wait(60), 0, "login (output:\n%s)" % probe.program.output())
    with open(session.path(".config", "tavrin", "nimbo.ini"), encoding="utf-8") as f:
        state = f.read()
    check("uid=" in state and PASSWORD not in state, "nimbo.ini after the login")


@case
def back_up_the_phrases(session, ic):
    write_phrase(session, BACKED_UP)
    time.sleep(1.1)  # the module compares the file's time in seconds
    ic.reset()
    check(BACKED_UP in offered(ic, ABBREVIATION), "the phrase before the backup")
    Probe(session, ["backup", "4"]).transfer(1, "backup")
    sent = FAKE.requests("1010")
    check_eq([r["param"]["sortidlist"] for r in sent], ["4"], "kinds uploaded")


@case
def change_the_phrases(session, ic):
    write_phrase(session, CHANGED)
    time.sleep(1.1)
    ic.reset()
    words = offered(ic, ABBREVIATION)
    check(CHANGED in words and BACKED_UP not in words, "candidates after the change: %r" % words)


@case
def restore_the_phrases(session, ic):
    probe = Probe(session, ["restore", "4"])
    probe.transfer(2, "restore")
    out = probe.program.output()
    check(out.index("resync requested") < out.index("settings reloaded"), "after-restore order:\n" + out)
    check_eq(read_bytes(phrase_file(session)), phrase_bytes(BACKED_UP), "the restored phrase file")


@case
def module_types_the_restored_phrase(session, ic):
    time.sleep(1.1)
    ic.reset()
    ic.type(ABBREVIATION)
    words = list(ic.candidates)
    check(BACKED_UP in words and CHANGED not in words, "candidates after the restore: %r" % words)
    ic.key(ord("1") + words.index(BACKED_UP))
    check_eq(ic.take_commits(), BACKED_UP, "committed text")


def run(session):
    session.wait_engine_ready()
    ic = session.new_context("prefcenter-backup-e2e")
    tally = st.run_cases(TESTS, lambda fn: fn(session, ic), stop_on_failure=True)
    if tally.failed:
        for program in session.programs:
            print("--- %s output ---\n%s" % (program.name, program.output()))
        st.print_tail("module log (tail)", session.module_log(), 30)
    return tally.passed, tally.failed + st.fcitx_exited(session)


def main():
    global ARGS, FAKE
    parser = st.arg_parser()
    parser.add_argument("--e2e-dir", required=True)
    parser.add_argument("--probe", required=True, help="account_sync_probe")
    parser.add_argument("--fake-nimbo-dir", required=True)
    parser.add_argument("--fake-nimbo-proto", required=True)
    ARGS = parser.parse_args()
    os.makedirs(ARGS.out_dir, exist_ok=True)
    try:
        FAKE = FakeService(ARGS.fake_nimbo_dir, ARGS.fake_nimbo_proto)
        FAKE.control("/_fake/account/seed", {"users": [{"username": PHONE, "password": PASSWORD}]})
    except Exception as exc:
        st.session_failed(exc)
        return st.summary(0, 1)
    try:
        return st.run_gui_session(ARGS, run, seed=seed_user_files)
    finally:
        FAKE.stop()


if __name__ == "__main__":
    sys.exit(main())
