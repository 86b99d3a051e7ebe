#!/usr/bin/python3
"""Login and logout in the real window: prefcenter runs in the private headless
fcitx session against the fake online service, started with "login" so the
account page opens with the login dialog; xdotool types the phone number and
the password and presses the login button. The account page then shows the
nickname and the account's files replace the user's; the logout button and its
confirmation bring the user's files back. Screenshots stay in the out folder.
Prints "N passed, N failed".

    /usr/bin/python3 login_session_e2e.py --devtree <build>/fcitx-devtree --e2e-dir <src>/tests/e2e
        --prefcenter <build>/prefcenter/prefcenter --fake-nimbo <src>/tests/fake_nimbo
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
import session_test as st  # noqa: E402

PHONE = "13800138000"
PASSWORD = "Secret#4711"
NICK = "小明"
DIALOG_SIZE = (420, 250)
SURE_SIZE = (320, 176)
PHONE_FIELD = (230, 70)      # dialog-relative centres
PASSWORD_FIELD = (230, 121)
LOGIN_BUTTON = (220, 182)
LOGOUT_BUTTON = (549, 100)   # pushButton_11 on the account page, window-relative
SURE_LEFT = (110, 152)       # "确认" of the confirmation
LOCAL = {"usercustom.bin": "LOCAL custom", "userdict.bin": "LOCAL dict"}
SETTINGS = "[common]\ninput_mode=2\n"
ACCOUNT_SETTINGS = "[common]\ninput_mode=1\n"


class Fake:
    def __init__(self, script_dir, proto_dir):
        self.workdir = tempfile.mkdtemp(prefix="kestime-login-nimbo-")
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
            raise RuntimeError("the fake online service did not start")

    def post(self, path, body):
        url = "http://127.0.0.1:%d%s" % (self.info["http"], path)
        urllib.request.urlopen(urllib.request.Request(url, data=json.dumps(body).encode()), timeout=10).read()

    def env(self):
        host = "127.0.0.1:%d" % self.info["https"]
        return {"NIMBO_ACCOUNT_HOST": host, "NIMBO_RESOURCE_HOST": host, "NIMBO_CA_FILE": self.info["cert"]}

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait()
        self.log.close()
        shutil.rmtree(self.workdir, ignore_errors=True)


def seed(home):
    folder = os.path.join(home, ".config", "tavrin")
    os.makedirs(folder, exist_ok=True)
    for name, text in LOCAL.items():
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)
    st.write_settings(home, SETTINGS)


def read(session, name):
    try:
        with open(session.path(".config", "tavrin", name), encoding="utf-8") as f:
            return f.read()
    except OSError:
        return None


def find_window(session, program, size, timeout=15):
    deadline = time.time() + timeout
    while time.time() < deadline:
        for w in session.windows_of(program.pid):
            try:
                if tuple(session.window_geometry(w)[2:]) == size:
                    return w
            except Exception:  # the window went away meanwhile
                pass
        time.sleep(0.2)
    return None


def wait_output(program, text, timeout=30):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if text in program.output():
            return True
        time.sleep(0.2)
    return False


def main():
    parser = st.arg_parser()
    parser.add_argument("--e2e-dir", required=True)
    parser.add_argument("--prefcenter", required=True)
    parser.add_argument("--fake-nimbo", required=True, help="the folder of fake_nimbo.py")
    parser.add_argument("--fake-nimbo-proto", required=True)
    args = parser.parse_args()

    tally = st.Tally()
    check = tally.record
    fake = None
    try:
        fake = Fake(args.fake_nimbo, args.fake_nimbo_proto)
        fake.post("/_fake/account/seed", {"users": [{"username": PHONE, "password": PASSWORD, "nickname": NICK}]})
        fake.post("/_fake/script", {"cmd": "1009", "replies": [{"items": [
            {"type": "2", "content": "ACCOUNT dict"}, {"type": "4", "content": "ACCOUNT custom"},
            {"type": "18", "content": ACCOUNT_SETTINGS}]}]})
        with st.gui_session(args, seed=seed) as session:
            env = dict(fake.env(), ASAN_OPTIONS="detect_leaks=0")
            program = session.launch([args.prefcenter, "login"], env=env)
            window = program.window()
            dialog = find_window(session, program, DIALOG_SIZE)
            check("the login dialog opens", dialog is not None, program.output()[-2000:])
            if dialog is not None:
                session.click(dialog, *PHONE_FIELD)
                session.xdotool("type", "--delay", "40", PHONE)
                session.click(dialog, *PASSWORD_FIELD)
                session.xdotool("type", "--delay", "40", PASSWORD)
                session.screenshot(os.path.join(args.out_dir, "prefcenter_login_dialog.png"), dialog)
                session.click(dialog, *LOGIN_BUTTON)
                check("the account page shows the nickname",
                      wait_output(program, "account page shows " + NICK), program.output()[-2000:])
                time.sleep(0.5)
                session.screenshot(os.path.join(args.out_dir, "prefcenter_login_account.png"), window)
                check("the account's dictionary replaces the user's", read(session, "userdict.bin") == "ACCOUNT dict")
                check("the user's dictionary is set aside", read(session, "userdict.bin.bak") == "LOCAL dict")
                check("the account's settings are in place", "input_mode=1" in (read(session, "inputmethod.ini") or ""))

                session.click(window, *LOGOUT_BUTTON)
                sure = find_window(session, program, SURE_SIZE)
                check("the logout confirmation opens", sure is not None)
                if sure is not None:
                    session.screenshot(os.path.join(args.out_dir, "prefcenter_logout_confirm.png"), sure)
                    session.click(sure, *SURE_LEFT)
                    check("the account page is logged out",
                          wait_output(program, "account page logged out"), program.output()[-2000:])
                    time.sleep(0.5)
                    session.screenshot(os.path.join(args.out_dir, "prefcenter_logout_account.png"), window)
                    for name, text in LOCAL.items():
                        check("%s is back" % name, read(session, name) == text, read(session, name))
                    # The window fills in its defaults at start, so the user's key is what counts.
                    check("the settings are back", "input_mode=2" in (read(session, "inputmethod.ini") or ""),
                          read(session, "inputmethod.ini"))
                    check("no backup is left", read(session, "userdict.bin.bak") is None)
            output = program.output()
            check("no password in the program's output", PASSWORD not in output)
            check("prefcenter still runs", program.running(), output[-2000:])
    except Exception as exc:  # the session, the fake or the program did not start
        st.session_failed(exc)
        tally.failed += 1
    finally:
        if fake is not None:
            fake.stop()
    return st.summary(tally.passed, tally.failed)


if __name__ == "__main__":
    sys.exit(main())
