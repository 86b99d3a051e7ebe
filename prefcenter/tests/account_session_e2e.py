#!/usr/bin/python3
"""The registration and password-recovery dialogs in the real X session: the
test host opens each dialog as the login dialog does, xdotool types into it
and clicks its buttons, and the fake online service (started here) sends the
codes. A registration creates the account; a recovery sets a new password,
which then logs in (through the online library) while the old one no longer
does. The screenshots stay in the out folder. Prints "N passed, N failed".

    /usr/bin/python3 account_session_e2e.py --devtree <build>/fcitx-devtree --e2e-dir <src>/tests/e2e
        --probe <build>/prefcenter/tests/prefcenter_account_probe --fake-nimbo-dir <src>/tests/fake_nimbo
        --fake-nimbo-proto <build>/tests/fake_nimbo/pyproto --out-dir <build>/prefcenter/tests
        [--preload <sanitizer runtimes>] [--nss-wrapper <libnss_wrapper.so>]
"""
import argparse
import json
import os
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


sys.path.insert(0, _e2e_dir())
import kestime_fcitx as kf  # noqa: E402
import session_test as st  # noqa: E402

DIALOG_SIZE = (420, 330)
# Window-relative centres: the form lies at (9, 30) in the dialog.
PHONE = (209, 61)
CODE = (209, 111)
CODE_BUTTON = (367, 111)
PASSWORD = (209, 161)
CONFIRMATION = (209, 221)
AGREEMENT_BOX = (106, 280)
REGISTER_BUTTON = (199, 312)
CONFIRM_BUTTON = (199, 292)
BACK_TO_LOGIN = (219, 232)

USER = "13712345678"
FIRST_PASSWORD = "first123"
NEW_PASSWORD = "second456"


class Fake:
    """The fake online service for the session's programs."""

    def __init__(self, script_dir, proto_dir):
        self.workdir = tempfile.mkdtemp(prefix="kestime-account-e2e-")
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
                return
            except (OSError, ValueError):
                time.sleep(0.05)
        self.stop()
        raise kf.SessionError("the fake online service did not start")

    def env(self):
        return {"NIMBO_ACCOUNT_HOST": "127.0.0.1:%d" % self.info["https"], "NIMBO_CA_FILE": self.info["cert"]}

    def get(self, path):
        with urllib.request.urlopen("http://127.0.0.1:%d%s" % (self.info["http"], path), timeout=10) as reply:
            return json.loads(reply.read().decode())

    def issued_codes(self):
        return [r["issued_code"] for r in self.get("/_fake/requests") if r.get("cmd") == "105" and "issued_code" in r]

    def violations(self):
        return self.get("/_fake/violations")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait()
        self.log.close()
        shutil.rmtree(self.workdir, ignore_errors=True)


def wait_for(predicate, what, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    raise st.Failure("timed out waiting for " + what)


def type_into(session, window, point, text):
    session.click(window, *point)
    time.sleep(0.2)
    session.xdotool("type", "--delay", "40", text)


def fill_form(session, window, fake, phone, password):
    """Phone, code request, the code the fake sent, both passwords."""
    sent = len(fake.issued_codes())
    type_into(session, window, PHONE, phone)
    session.click(window, *CODE_BUTTON)
    code = wait_for(lambda: fake.issued_codes()[sent:], "the code request")[0]
    type_into(session, window, CODE, code)
    type_into(session, window, PASSWORD, password)
    type_into(session, window, CONFIRMATION, password)


def run_dialog(session, args, fake, kind, password, out_name, check):
    """Opens the dialog, fills it, confirms, and leaves by the success page."""
    program = session.launch([args.probe, kind], env=dict(fake.env(), ASAN_OPTIONS="detect_leaks=0"))
    window = program.window()
    geometry = session.window_geometry(window)
    check("%s dialog size" % kind, geometry[2:] == DIALOG_SIZE, geometry)
    fill_form(session, window, fake, USER, password)
    if kind == "register":
        session.click(window, *AGREEMENT_BOX)
        time.sleep(0.2)
    session.screenshot(os.path.join(args.out_dir, "%s_form.png" % out_name), window)
    session.click(window, *(REGISTER_BUTTON if kind == "register" else CONFIRM_BUTTON))
    line = "RegThread::run | user register, rc=" if kind == "register" else \
        "LookforThread::run | user look for password, rc="
    found = program.wait_for_output(line)
    output = program.output()
    rc = output[output.index(found) + len(found):].split(",")[0]
    check("%s: the service answered 0" % kind, rc == "0", output)
    time.sleep(0.5)
    session.screenshot(os.path.join(args.out_dir, "%s_success.png" % out_name), window)
    session.click(window, *BACK_TO_LOGIN)
    code = program.wait(30)
    check("%s: the success page accepts the dialog" % kind, "dialog result 1" in program.output(),
          "exit %s, output:\n%s" % (code, program.output()))


def login(session, args, fake, password):
    code, output = session.run_program([args.probe, "login", USER, password],
                                       env=dict(fake.env(), ASAN_OPTIONS="detect_leaks=0"))
    return output.strip().splitlines()[-1] if output.strip() else "exit %s" % code


def main():
    parser = st.arg_parser()
    parser.add_argument("--e2e-dir", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--fake-nimbo-dir", required=True)
    parser.add_argument("--fake-nimbo-proto", required=True)
    args = parser.parse_args()

    tally = st.Tally()
    check = tally.record
    fake = None
    try:
        fake = Fake(args.fake_nimbo_dir, args.fake_nimbo_proto)
        with st.gui_session(args) as session:
            run_dialog(session, args, fake, "register", FIRST_PASSWORD, "account_register", check)
            users = fake.get("/_fake/account/store")["users"]
            check("registration created the account", USER in users, users)
            check("the new account logs in", login(session, args, fake, FIRST_PASSWORD) == "login rc=0")

            run_dialog(session, args, fake, "lookfor", NEW_PASSWORD, "account_lookfor", check)
            check("the recovered password logs in", login(session, args, fake, NEW_PASSWORD) == "login rc=0")
            check("the old password no longer does", login(session, args, fake, FIRST_PASSWORD) != "login rc=0")
            violations = fake.violations()
            check("the service saw well-formed requests", not violations, violations)
    except Exception as exc:
        st.session_failed(exc)
        tally.failed += 1
    finally:
        if fake:
            fake.stop()
    return st.summary(tally.passed, tally.failed)


if __name__ == "__main__":
    sys.exit(main())
