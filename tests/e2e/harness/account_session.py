"""What the account session tests of prefcenter share: the fake online service
they run against, the program started in the private session, the places of
the account page's and the dialogs' controls, and the one way of logging in
through the real login dialog. The scripts put tests/e2e/harness on sys.path first.
"""
import re
import time

import kestime_fcitx as kf
import session_test as st
import user_dictionary
from fake_service import FakeNimbo

# The login dialog; centres relative to its window.
LOGIN_SIZE = (420, 250)
LOGIN_PHONE = (230, 70)
LOGIN_PASSWORD = (230, 121)
LOGIN_BUTTON = (220, 182)
REGISTER_LINK = (152, 214)   # "注册账号"
LOOKFOR_LINK = (282, 214)    # "忘记密码"

# The account page, relative to the main window (the page area lies at 169, 26).
ACCOUNT_BUTTON = (549, 100)  # pushButton_11: login, or logout once logged in
BACKUP_BUTTON = (334, 232)   # pushButton_13
RESTORE_BUTTON = (334, 327)  # pushButton_12
# The choice boxes by object name, near their indicators.
CHOICES = {"checkBox_28": (299, 201), "checkBox_29": (399, 201), "checkBox_30": (499, 201),
           "checkBox_16": (299, 296), "checkBox_18": (399, 296), "checkBox_21": (499, 296)}
CHOICE_KEYS = {"checkBox_28": "upload_data_userdict", "checkBox_29": "upload_data_defined",
               "checkBox_30": "upload_data_config", "checkBox_16": "download_data_userdict",
               "checkBox_18": "download_data_defined", "checkBox_21": "download_data_config"}

# The confirmation box and the progress box of backup and restore.
SURE_SIZE = (320, 176)
SURE_LEFT = (110, 152)       # the confirming button
UPLOAD_SIZE = (320, 200)
UPLOAD_OK = (265, 182)       # "确定"


class FakeService(FakeNimbo):
    """The fake online service, started for one script."""

    def __init__(self, script_dir, proto_dir):
        super().__init__()
        self.start(proto_dir, script_dir)

    def env(self):
        return dict(super().env(), ASAN_OPTIONS=st.SANITIZER_ASAN_OPTIONS)


def run_with_fake(args, body, seed=None):
    """body(session, fake, check) in the private session against the fake
    service, which is stopped afterwards; prints the tally and returns the
    exit code. A failure other than a check's counts once. `seed(home)` fills
    the session's home first."""
    def in_session(fake, check):
        with st.gui_session(args, seed=seed) as session:
            body(session, fake, check)
    return run_fake(args, in_session)


def run_fake(args, body):
    """body(fake, check) against the fake service, as run_with_fake, for a
    script that starts its sessions itself."""
    tally = st.Tally()
    fake = None
    try:
        fake = FakeService(args.fake_nimbo_dir, args.fake_nimbo_proto)
        body(fake, tally.record)
    except Exception as exc:
        st.session_failed(exc)
        tally.failed += 1
    finally:
        if fake:
            fake.stop()
    return st.summary(tally.passed, tally.failed)


def run_fake_cases(args, cases):
    """The cases of the script's part (session_test.add_part_argument), each
    (name, run) called as run(args, fake, check) against the fake service, as
    run_fake."""
    k, n = args.part

    def body(fake, check):
        for _, run in cases[k - 1::n]:
            run(args, fake, check)
    return run_fake(args, body)


# The account the login and logout tests log in with.
PHONE = "13800138000"
PASSWORD = "Secret#4711"
NICK = "小明"


def seed_account(fake, phone, password, nickname, downloads):
    """One account at the fake, and its answers to the user-data download
    (cmd 1009) that a login asks for."""
    fake.control("/_fake/account/seed", {"users": [{"username": phone, "password": password, "nickname": nickname}]})
    fake.control("/_fake/script", {"cmd": "1009", "replies": downloads})


# The account's learned words, and the user's own, as the module would have written them.
ACCOUNT_DICT = user_dictionary.userdict_bytes([("账号词", "zhang'hao'ci", 3)])
LOCAL_DICT = user_dictionary.userdict_bytes([("本机词", "ben'ji'ci", 2)])


def account_copies(settings):
    """The fake's answer to a login's download: the account's dictionary,
    phrases and the given settings."""
    return [{"items": [{"type": "2", "content_hex": ACCOUNT_DICT.hex()}, {"type": "4", "content": "ACCOUNT custom"},
                       {"type": "18", "content": settings}]}]


def add_fake_arguments(parser):
    parser.add_argument("--prefcenter", required=True)
    parser.add_argument("--fake-nimbo-dir", required=True, help="the folder of fake_nimbo.py")
    parser.add_argument("--fake-nimbo-proto", required=True)


def find_window(session, program, size, timeout=15):
    """The program's visible window of that size, or None."""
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


def need_window(session, program, size, what, timeout=30):
    window = find_window(session, program, size, timeout)
    st.check(window is not None, "no %s (%dx%d); output:\n%s" % (what, size[0], size[1], program.output()[-3000:]))
    return window


def user_file(session, *name):
    """The bytes of a file under ~/.config/tavrin of the session, or None."""
    try:
        with open(session.path(".config", "tavrin", *name), "rb") as f:
            return f.read()
    except OSError:
        return None


def wait_output(program, text, timeout=30, since=0):
    """True once the program printed text after `since` (its mark() taken
    before the action that prints it)."""
    try:
        program.wait_for_output(text, timeout, since)
        return True
    except kf.SessionError:
        return False


def start_prefcenter(session, prefcenter, fake):
    """prefcenter started with "login": its main window and the login dialog."""
    program = session.launch([prefcenter, "login"], env=fake.env())
    window = program.window()
    return program, window, need_window(session, program, LOGIN_SIZE, "login dialog")


def type_into(session, window, point, text):
    """Clicks the field, selects what it holds and types text over it."""
    session.click(window, *point)
    time.sleep(0.2)
    session.key("ctrl+a")
    session.type_text(text, delay_ms=40)


# The login's account operation, from its start to its end.
LOGIN_FLIGHT = re.compile(r"account busy: 正在登录[\s\S]*AccountFlight::end \| account operation")


def log_in(session, program, dialog, phone, password, shot=None, expect_success=True):
    """Types phone and password into the open login dialog and presses its
    button; waits for the account page to show the account, or, when no
    success is expected, for the service's answer, and then for the login's
    end. True when it logged in."""
    since = program.mark()
    type_into(session, dialog, LOGIN_PHONE, phone)
    type_into(session, dialog, LOGIN_PASSWORD, password)
    if shot:
        session.screenshot(shot, dialog)
    session.click(dialog, *LOGIN_BUTTON)
    wait_output(program, "account page shows" if expect_success else "user login, rc=", timeout=60, since=since)
    # The login's worker ends after the page has its answer; until then the
    # program takes no other account click (a logout, a second login), which
    # a busy machine's next click can come before.
    wait_output(program, LOGIN_FLIGHT, timeout=60, since=since)
    if not expect_success:
        time.sleep(0.5)
    return "account page shows" in program.output(since)


def wait_for_count(program, text, count, timeout=30):
    """True once the program printed text count times."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        if program.output().count(text) >= count:
            return True
        time.sleep(0.2)
    return False
