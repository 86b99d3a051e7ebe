#!/usr/bin/python3
"""Every logout brings the user's own files back, in the real window:
prefcenter runs in the private headless fcitx session against the fake online
service, logs in through its login dialog, and the logout is confirmed while
the fake
- holds its answer to the logoff call (the button is then pressed again, and
  a confirmation, should one open, accepted; the answer is let go after),
- refuses the logoff with a code of its own,
- drops the connection, as with no network,
- holds its answer while the window is closed: the windows go at once and
  the program ends within 4 s, the logoff given up and the files back; a new
  start right after shows its window;
- answers as usual, after a login whose copy of the settings came empty (it
  lists no cloud dictionary only because it lists nothing);
- answers as usual, after a login to an account whose settings do not list
  the user's cloud dictionary: the login sets its file aside (the module is
  told "delRes"), and the logout puts it back and has the module load it
  from its file, with no download (fcitx here reaches no service).
Each time exactly one logoff reaches the service, the page is logged out, the
user's phrases, dictionary, settings and installed cloud dictionary are as
they were (the module offers the dictionary's word, and the dictionary page
shows it installed), no backup is left, and a new start of prefcenter finds
nobody logged in (its "login" start opens the login dialog, not the logout
confirmation) and shows the dictionary installed. Screenshots stay in the out
folder. Prints "N passed, N failed".

    /usr/bin/python3 logout_session_test.py --devtree <build>/fcitx-devtree
        --prefcenter <build>/prefcenter/prefcenter --fake-nimbo-dir <src>/tests/fake_nimbo
        --fake-nimbo-proto <build>/tests/fake_nimbo/pyproto --out-dir <build>/tests/e2e/prefcenter
        [--preload <sanitizer runtimes>] [--nss-wrapper <libnss_wrapper.so>]
"""
import os
import sys
import time

import account_session as acc
import close_session_test as cs
import session_test as st

PHONE, PASSWORD, NICK = acc.PHONE, acc.PASSWORD, acc.NICK
LOCAL = {"usercustom.bin": b"\xff\xfeL\x00O\x00C\x00A\x00L\x00", "userdict.bin": acc.LOCAL_DICT}
# The user's cloud dictionary 9001: its word is offered while the module has
# it loaded and the user's settings (pinyin) are in use.
WORD, KEYS = "塔文秘词", "tawenmici"
CELL = ("%s\tta wen mi ci\t1000000\n" % WORD).encode()
CELL_SET = '[celldict_set]\n9001="1200,seeded dictionary"\n'
OWN_MODE = "input_mode=1"
SETTINGS = "[common]\n%s\n" % OWN_MODE + CELL_SET
ACCOUNT_SETTINGS = "[common]\ninput_mode=2\n" + CELL_SET
ACCOUNT_WITHOUT_CELL = "[common]\ninput_mode=2\n"
MISSING_LINE = "is listed but its file is missing"
CLOSE_BUTTON = (647, 15)  # the main window's pushButton_close
NAV_CENTRE_X = 83  # the navigation's entries, 40 apart
PAGE_POINT = (420, 300)  # over the dictionary page's scroll area, for the wheel
BASIC_PAGE, DICTIONARY_PAGE, ACCOUNT_PAGE = 0, 1, 6

# The fake's answers to the logoff call (cmd 103), and the account's copy of
# the settings, one case each.
CASES = [
    ("held", [{"hold": True}, {}], ACCOUNT_SETTINGS),
    ("refused", [{"kind": "reply", "code": "100234", "desc": "refused"}], ACCOUNT_SETTINGS),
    ("dropped", [{"kind": "drop"}], ACCOUNT_SETTINGS),
    ("closed", [{"hold": True}, {}], ACCOUNT_SETTINGS),  # the window is closed while the answer is held
    ("empty-settings", [], ""),
    ("unlisted", [], ACCOUNT_WITHOUT_CELL),
]


def seed(home):
    folder = os.path.join(home, ".config", "tavrin")
    os.makedirs(os.path.join(folder, "celldcits"), exist_ok=True)
    for name, data in LOCAL.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    with open(os.path.join(folder, "celldcits", "9001.bin"), "wb") as f:
        f.write(CELL)
    st.write_settings(home, SETTINGS)


def held(fake):
    return fake.control("/_fake/account/held")["held"]


def start_logged_out(session, program, check, name):
    """The "login" start of a program with nobody logged in opens the login
    dialog; with an account stored it would open the logout confirmation."""
    dialog = acc.find_window(session, program, acc.LOGIN_SIZE)
    check("%s: the start finds nobody logged in" % name,
          dialog is not None and acc.find_window(session, program, acc.SURE_SIZE, timeout=1) is None,
          program.output()[-2000:])
    return dialog


def confirm_logout(session, program, window, check, name):
    session.click(window, *acc.ACCOUNT_BUTTON)
    sure = acc.find_window(session, program, acc.SURE_SIZE)
    check("%s: the logout confirmation opens" % name, sure is not None)
    if sure is not None:
        session.click(sure, *acc.SURE_LEFT)


def press_again_while_held(session, program, window, fake, args, check):
    """The impatient second click while the first logoff's answer is held; a
    confirmation, should one open, is accepted. Then the answer is let go."""
    st.wait_for(lambda: held(fake) == 1, "the held logoff answer")
    check("held: the page says a logout runs", acc.wait_output(program, "account busy: 正在退出登录"),
          program.output()[-2000:])
    time.sleep(0.5)
    session.screenshot(os.path.join(args.out_dir, "prefcenter_logout_busy.png"), window)
    session.click(window, *acc.ACCOUNT_BUTTON)
    # The confirmation is modal: the navigation, clicked after the button,
    # changes page only when none opened, however late a busy machine takes
    # the clicks in.
    answered = shows_pages_after(session, program, window, (BASIC_PAGE, ACCOUNT_PAGE))
    check("held: no second logout confirmation", answered, program.output()[-2000:])
    second = None if answered else acc.find_window(session, program, acc.SURE_SIZE)
    if second is not None:
        session.click(second, *acc.SURE_LEFT)
        time.sleep(0.5)
    fake.control("/_fake/account/release", {})


def shows_pages_after(session, program, window, pages):
    """Clicks the navigation's entries of the pages in turn; True when the
    program showed each, by its own log."""
    for page in pages:
        since = program.mark()
        session.click(window, NAV_CENTRE_X, 100 + 40 * page + 21)
        if not acc.wait_output(program, "MainWindow::showPage | page %d shown" % page, since=since):
            return False
    return True


def cell_aside(session):
    return os.path.exists(session.path(".config", "tavrin", "celldcits.bak"))


def check_set_aside(session, program, since, check, name):
    """After a login whose account does not list the user's dictionary: its
    file is set aside, not deleted, and the module told to unload it."""
    check("%s: the dictionary is out of its folder" % name, acc.user_file(session, "celldcits", "9001.bin") is None)
    check("%s: the dictionary is set aside" % name, acc.user_file(session, "celldcits.bak", "9001.bin") == CELL)
    output = program.output(since)
    check("%s: the module is told to unload it" % name, "delRes 9001" in output, output[-2000:])
    check("%s: no dictionary file deleted" % name, "delete local file dict" not in output, output[-2000:])


def check_dictionary_in_use(session, program, window, ic, since, args, check, name):
    """The user's dictionary after the logout: loaded by the module from its
    file with no download, and shown installed on the dictionary page."""
    output = program.output(since)
    check("%s: the module loads it from its file" % name,
          "addRes 9001 from its file" in output and "by its id" not in output, output[-2000:])
    words = st.offered_after_reset(ic, KEYS, lambda offered: WORD in offered, timeout=30)
    check("%s: the module offers the dictionary's word" % name, WORD in words, words)
    page_since = program.mark()
    check("%s: the dictionary page opens" % name, shows_pages_after(session, program, window, (DICTIONARY_PAGE,)))
    # The cloud dictionaries are at the page's end: more turns of the wheel than its length needs.
    session.xdotool("mousemove", "--window", window, *map(str, PAGE_POINT))
    for _ in range(15):
        session.xdotool("click", "5")
    time.sleep(0.5)
    session.screenshot(os.path.join(args.out_dir, "prefcenter_logout_%s_page.png" % name), window)
    check("%s: the page shows the dictionary installed" % name, MISSING_LINE not in program.output(page_since),
          program.output(page_since)[-2000:])


def check_logged_out(session, program, window, fake, logoffs, since, args, check, name, listed=True):
    """`logoffs`: the logoff calls the fake had received before this logout;
    `since`: the program's output mark() from before it (the login's flight
    ended with the same line); `listed`: the account listed the user's cloud
    dictionary."""
    check("%s: the account page is logged out" % name,
          acc.wait_output(program, "account page logged out", since=since), program.output()[-2000:])
    check("%s: the page is idle again" % name, acc.wait_output(program, "AccountFlight::end", since=since),
          program.output()[-2000:])
    # A logout queued behind the first would start at once.
    acc.wait_for_count(program, "user logout, rc=", 2, timeout=3)
    sent = len(fake.requests("103")) - logoffs
    # A connection cut on reuse is tried once more by the transport.
    check("%s: one logoff call reached the service" % name, sent == 1 or (name == "dropped" and sent == 2),
          fake.requests("103"))
    check("%s: one logout ran" % name, program.output().count("user logout, rc=") == 1, program.output()[-2000:])
    session.screenshot(os.path.join(args.out_dir, "prefcenter_logout_%s_after.png" % name), window)
    for file_name, data in LOCAL.items():
        check("%s: %s is the user's own" % (name, file_name), acc.user_file(session, file_name) == data,
              acc.user_file(session, file_name))
    settings = (acc.user_file(session, "inputmethod.ini") or b"").decode("utf-8", "replace")
    check("%s: the user's settings are back" % name, OWN_MODE in settings and "9001=" in settings, settings)
    check("%s: the cloud dictionary file is intact" % name, acc.user_file(session, "celldcits", "9001.bin") == CELL)
    for backup in ("usercustom.bin.bak", "userdict.bin.bak", "inputmethod.ini.bak"):
        check("%s: no %s is left" % (name, backup), acc.user_file(session, backup) is None)
    check("%s: no dictionary is left aside" % name, not cell_aside(session))
    if listed:
        check("%s: no dictionary was unloaded" % name, "delRes" not in program.output(), program.output()[-2000:])
    check("%s: prefcenter still runs" % name, program.running(), program.output()[-2000:])


def close_while_held(session, program, window, fake, logoffs, check):
    """The close button while the logoff's answer is held: the windows go at
    once and the program ends soon after without the answer, the logoff given
    up and the user's files back."""
    st.wait_for(lambda: held(fake) == 1, "the held logoff answer")
    cs.close_and_measure(session, program, window, {"pushButton_close": CLOSE_BUTTON}, "closed", check)
    fake.control("/_fake/account/release", {})
    # The held one reached the service (the fake held it); the fake records a
    # call once answered, and this one's asker is gone: no more than it.
    time.sleep(0.5)
    check("closed: no second logoff call", len(fake.requests("103")) - logoffs <= 1, fake.requests("103"))
    for file_name, data in LOCAL.items():
        check("closed: %s is the user's own" % file_name, acc.user_file(session, file_name) == data,
              acc.user_file(session, file_name))
    for backup in ("usercustom.bin.bak", "userdict.bin.bak", "inputmethod.ini.bak"):
        check("closed: no %s is left" % backup, acc.user_file(session, backup) is None)


def run_case(session, fake, env, args, check, ic, name, answers, settings):
    """One login and logout in a new prefcenter, which is closed at the end."""
    listed = settings != ACCOUNT_WITHOUT_CELL
    acc.seed_account(fake, PHONE, PASSWORD, NICK, acc.account_copies(settings))
    logoffs = len(fake.requests("103"))
    program = session.launch([args.prefcenter, "login"], env=env)
    window = program.window()
    dialog = start_logged_out(session, program, check, name)
    if dialog is None:
        return False
    login_since = program.mark()
    check("%s: logged in" % name, acc.log_in(session, program, dialog, PHONE, PASSWORD), program.output()[-2000:])
    check("%s: the account's dictionary is in place" % name, acc.user_file(session, "userdict.bin") == acc.ACCOUNT_DICT)
    if not listed:
        check_set_aside(session, program, login_since, check, name)
    fake.control("/_fake/script", {"cmd": "103", "replies": answers})
    since = program.mark()
    confirm_logout(session, program, window, check, name)
    if name == "closed":
        close_while_held(session, program, window, fake, logoffs, check)
        return True
    if name == "held":
        press_again_while_held(session, program, window, fake, args, check)
    check_logged_out(session, program, window, fake, logoffs, since, args, check, name, listed)
    if not listed:
        check_dictionary_in_use(session, program, window, ic, since, args, check, name)
    program.click(*CLOSE_BUTTON, window=window)
    check("%s: prefcenter ends after its close button" % name, program.wait(60) == 0, program.output()[-2000:])
    return True


def logouts(session, fake, args, check):
    """The cases one after the other, then a last start of prefcenter."""
    # The held answer must not count as a stalled transfer.
    env = dict(fake.env(), NIMBO_LOW_SPEED_TIME="120")
    session.wait_engine_ready()
    ic = session.new_context("prefcenter-logout-e2e")
    # The module takes dictionary commands once an input reset bound its engine.
    ic.reset()
    for name, answers, settings in CASES:
        if not run_case(session, fake, env, args, check, ic, name, answers, settings):
            return
    # After the last refused or cut logoff, a new start still finds the user's files.
    program = session.launch([args.prefcenter, "login"], env=env)
    program.window()
    start_logged_out(session, program, check, "restart")
    for file_name, data in LOCAL.items():
        check("restart: %s is the user's own" % file_name, acc.user_file(session, file_name) == data)
    check("restart: the dictionary page shows the cloud dictionary installed", MISSING_LINE not in program.output(),
          program.output()[-2000:])
    session.screenshot(os.path.join(args.out_dir, "prefcenter_logout_restart.png"), program.window())
    program.stop()


def main():
    parser = st.arg_parser()
    acc.add_fake_arguments(parser)
    args = parser.parse_args()
    return acc.run_with_fake(args, lambda session, fake, check: logouts(session, fake, args, check), seed=seed)


if __name__ == "__main__":
    sys.exit(main())
