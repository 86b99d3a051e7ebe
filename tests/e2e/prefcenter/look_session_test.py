#!/usr/bin/python3
"""Screenshots of every window and dialog of prefcenter and firstrun in the
private headless fcitx session, for a person to look at: the seven pages
logged out and the account page logged in, the search results, the
conflicting-programs list, the phrase editor, the cloud dictionary browser,
the scheme chooser, the login, registration and recovery dialogs, the
confirmations, and the wizard's steps with its close confirmation. Every
dialog is closed the way a user would: the frameless ones by their visible
close control, the others by their cancel button. The pictures stay in the
out folder as look_*.png. Prints "N passed, N failed".

    /usr/bin/python3 look_session_test.py --devtree <build>/fcitx-devtree
        --prefcenter <build>/prefcenter/prefcenter --firstrun <build>/firstrun/firstrun
        --out-dir <build>/prefcenter/screenshots
        [--click-targets <build>/prefcenter/screenshots/look-click-targets.txt]
        [--preload <sanitizer runtimes>] [--nss-wrapper <libnss_wrapper.so>]
"""
import os
import sys
import time

import account_session as acc
import session_test as st

NAV_X = 83            # the navigation labels' centres: (83, 122 + 40 * page)
PAGES = ["basic", "dictionary", "shortcut", "speech", "pinyin", "wubi", "account"]
NICKNAME = "nick-13712345678"
# As the offscreen look test measures them (its click-targets file wins when present).
CLICK_TARGETS = {"pushButton_6": (383, 196), "pushButton_2": (254, 98), "pushButton_5": (264, 188),
                 "pushButton_19": (544, 423), "radioButton_7": (363, 85), "pushButton_3": (473, 86),
                 "pushButton_11": (548, 100), "lineEdit": (84, 65)}

# Dialogs by size, with the point (dialog-relative) that closes them.
def close_point(size):
    """The close control of the frameless dialogs, at their top right corner."""
    return (size[0] - 2 - 8 - 10, 8 + 10)


CONFLICT = ((380, 250), close_point((380, 250)))
LOGIN = (acc.LOGIN_SIZE, close_point(acc.LOGIN_SIZE))
ACCOUNT_FORM = ((420, 330), close_point((420, 330)))
BROWSER = ((450, 420), close_point((450, 420)))
PHRASE_EDITOR = ((470, 250), (282, 222))       # 取消
SCHEME_CHOOSER = ((470, 300), (415, 272))      # 取消
SURE = (acc.SURE_SIZE, (210, 152))             # the right button: cancel

FIRSTRUN_SIZE = (560, 380)
FIRSTRUN_NEXT = (505, 357)
FIRSTRUN_BACK = (405, 357)
FIRSTRUN_WUBI = (280, 102)
FIRSTRUN_PINYIN = (190, 102)
FIRSTRUN_DOUBLE = (265, 102)
FIRSTRUN_SCHEME = (365, 102)
FIRSTRUN_CLOSE = (540, 20)


def read_targets(path):
    targets = dict(CLICK_TARGETS)
    if path and os.path.isfile(path):
        with open(path) as f:
            for line in f:
                name, x, y = line.split()
                targets[name] = (int(x), int(y))
    return targets


class Looker:
    """Takes the pictures of one program and counts the checks."""

    def __init__(self, session, out_dir, tally):
        self.session = session
        self.out_dir = out_dir
        self.check = tally.record

    def shot(self, name, window):
        time.sleep(0.6)  # the last paint of a click or a page switch
        self.session.screenshot(os.path.join(self.out_dir, "look_%s.png" % name), window)

    def gone(self, program, window, timeout=10):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if window not in self.session.windows_of(program.pid):
                return True
            time.sleep(0.2)
        return False

    def dialog(self, program, name, dialog, opener, before=None):
        """Clicks opener (window, point), takes the dialog's picture, runs
        before(dialog) if given, then closes the dialog at its close point."""
        (size, close) = dialog
        (window, point) = opener
        self.session.click(window, *point)
        found = acc.find_window(self.session, program, size)
        self.check("%s opens" % name, found is not None, program.output()[-2000:])
        if found is None:
            return None
        self.shot(name, found)
        if before:
            before(found)
        self.session.click(found, *close)
        self.check("%s closes by a visible control" % name, self.gone(program, found))
        return found


def look_at_prefcenter_logged_out(looker, session, args, targets):
    program = session.launch([args.prefcenter])
    window = program.window()
    click = lambda name: (window, targets[name])  # noqa: E731
    for page, name in enumerate(PAGES):
        session.click(window, NAV_X, 122 + 40 * page)
        looker.shot("prefcenter_%s" % name, window)
    session.click(window, NAV_X, 122)
    looker.dialog(program, "prefcenter_conflict_list", CONFLICT, click("pushButton_6"))
    session.click(window, NAV_X, 162)
    looker.dialog(program, "prefcenter_clear_user_dictionary", SURE, click("pushButton_2"))
    looker.dialog(program, "prefcenter_phrase_editor", PHRASE_EDITOR, click("pushButton_5"))
    looker.dialog(program, "prefcenter_cloud_browser", BROWSER, click("pushButton_19"))
    session.click(window, NAV_X, 282)
    session.click(window, *targets["radioButton_7"])
    looker.dialog(program, "prefcenter_scheme_chooser", SCHEME_CHOOSER, click("pushButton_3"))
    session.click(window, NAV_X, 362)

    def account_forms(login):
        looker.dialog(program, "prefcenter_registration", ACCOUNT_FORM, (login, acc.REGISTER_LINK))
        looker.dialog(program, "prefcenter_recovery", ACCOUNT_FORM, (login, acc.LOOKFOR_LINK))

    looker.dialog(program, "prefcenter_login", LOGIN, click("pushButton_11"), before=account_forms)
    session.click(window, *targets["lineEdit"])
    session.type_text("设置")
    looker.shot("prefcenter_search", window)
    looker.check("prefcenter still runs", program.running(), program.output()[-2000:])
    program.stop()


def look_at_prefcenter_logged_in(looker, session, args, targets):
    with open(session.path(".config", "tavrin", "nimbo.ini"), "w") as f:
        f.write("[common]\nuid=S1\nnickname=%s\n" % NICKNAME)
    program = session.launch([args.prefcenter])
    window = program.window()
    session.click(window, NAV_X, 362)
    looker.shot("prefcenter_account_logged_in", window)
    looker.dialog(program, "prefcenter_logout_confirmation", SURE, (window, targets["pushButton_11"]))
    looker.dialog(program, "prefcenter_backup_confirmation", SURE, (window, acc.BACKUP_BUTTON))
    looker.dialog(program, "prefcenter_restore_confirmation", SURE, (window, acc.RESTORE_BUTTON))
    looker.check("prefcenter still runs logged in", program.running(), program.output()[-2000:])
    program.stop()


def look_at_firstrun(looker, session, args):
    program = session.launch([args.firstrun])
    window = program.window()
    looker.check("firstrun's window", tuple(session.window_geometry(window)[2:]) == FIRSTRUN_SIZE)
    looker.shot("firstrun_step0", window)
    session.click(window, *FIRSTRUN_NEXT)
    looker.shot("firstrun_step1_pinyin", window)
    session.click(window, *FIRSTRUN_DOUBLE)
    looker.shot("firstrun_step1_double_pinyin", window)
    looker.dialog(program, "firstrun_scheme_chooser", SCHEME_CHOOSER, (window, FIRSTRUN_SCHEME))
    session.click(window, *FIRSTRUN_BACK)
    session.click(window, *FIRSTRUN_WUBI)
    session.click(window, *FIRSTRUN_NEXT)
    looker.shot("firstrun_step1_wubi", window)
    session.click(window, *FIRSTRUN_NEXT)
    looker.shot("firstrun_step2", window)
    session.click(window, *FIRSTRUN_NEXT)
    looker.shot("firstrun_step3", window)
    session.click(window, *FIRSTRUN_BACK)
    looker.dialog(program, "firstrun_close_confirmation", SURE, (window, FIRSTRUN_CLOSE))
    looker.check("firstrun still runs after the declined close", program.running(), program.output()[-2000:])
    program.stop()


def main():
    parser = st.arg_parser()
    parser.add_argument("--prefcenter", required=True)
    parser.add_argument("--firstrun", required=True)
    parser.add_argument("--click-targets", default="", help="points measured by the offscreen look test")
    args = parser.parse_args()
    os.makedirs(args.out_dir, exist_ok=True)
    targets = read_targets(args.click_targets)

    tally = st.Tally()
    try:
        with st.gui_session(args) as session:
            looker = Looker(session, args.out_dir, tally)
            look_at_prefcenter_logged_out(looker, session, args, targets)
            look_at_prefcenter_logged_in(looker, session, args, targets)
            look_at_firstrun(looker, session, args)
    except Exception as exc:  # the session or a program did not start
        st.session_failed(exc)
        tally.failed += 1
    return st.summary(tally.passed, tally.failed)


if __name__ == "__main__":
    sys.exit(main())
