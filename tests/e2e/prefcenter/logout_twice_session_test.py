#!/usr/bin/python3
"""A second logout asked for while the first still runs, in the real window:
prefcenter runs in the private headless fcitx session against the fake online
service and logs in through its login dialog; the fake holds its answer to the
first logoff call while the logout button is pressed and confirmed, and then
the button is pressed again (and a confirmation, should one open, accepted).
Once the answer is let go, exactly one logoff has reached the service, the
page is logged out, and the user's phrases, dictionary, settings and installed
cloud dictionary are all as they were. Screenshots stay in the out folder.
Prints "N passed, N failed".

    /usr/bin/python3 logout_twice_session_test.py --devtree <build>/fcitx-devtree
        --prefcenter <build>/prefcenter/prefcenter --fake-nimbo-dir <src>/tests/fake_nimbo
        --fake-nimbo-proto <build>/tests/fake_nimbo/pyproto --out-dir <build>/tests/e2e/prefcenter
        [--preload <sanitizer runtimes>] [--nss-wrapper <libnss_wrapper.so>]
"""
import os
import sys
import time

import account_session as acc
import session_test as st

PHONE = "13800138000"
PASSWORD = "Secret#4711"
NICK = "小明"
LOCAL = {"usercustom.bin": b"\xff\xfeL\x00O\x00C\x00A\x00L\x00", "userdict.bin": b"LOCAL dict \x00\x01\x02"}
CELL = b"cloud dictionary 9001 \x00\xff"
CELL_SET = '[celldict_set]\n9001="1200,seeded dictionary"\n'
SETTINGS = "[common]\ninput_mode=2\n" + CELL_SET
ACCOUNT_SETTINGS = "[common]\ninput_mode=1\n" + CELL_SET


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


def main():
    parser = st.arg_parser()
    acc.add_fake_arguments(parser)
    args = parser.parse_args()

    tally = st.Tally()
    check = tally.record
    fake = None
    try:
        fake = acc.FakeService(args.fake_nimbo_dir, args.fake_nimbo_proto)
        fake.control("/_fake/account/seed", {"users": [{"username": PHONE, "password": PASSWORD, "nickname": NICK}]})
        fake.control("/_fake/script", {"cmd": "1009", "replies": [{"items": [
            {"type": "2", "content": "ACCOUNT dict"}, {"type": "4", "content": "ACCOUNT custom"},
            {"type": "18", "content": ACCOUNT_SETTINGS}]}]})
        fake.control("/_fake/script", {"cmd": "103", "replies": [{"hold": True}, {}]})
        # The held answer must not count as a stalled transfer.
        env = dict(fake.env(), NIMBO_LOW_SPEED_TIME="120")
        with st.gui_session(args, seed=seed) as session:
            program = session.launch([args.prefcenter, "login"], env=env)
            window = program.window()
            dialog = acc.find_window(session, program, acc.LOGIN_SIZE)
            check("the login dialog opens", dialog is not None, program.output()[-2000:])
            if dialog is None:
                return st.summary(tally.passed, tally.failed)
            check("logged in", acc.log_in(session, program, dialog, PHONE, PASSWORD), program.output()[-2000:])
            check("the account's dictionary is in place", acc.user_file(session, "userdict.bin") == b"ACCOUNT dict")

            session.click(window, *acc.ACCOUNT_BUTTON)
            sure = acc.find_window(session, program, acc.SURE_SIZE)
            check("the logout confirmation opens", sure is not None)
            if sure is not None:
                session.click(sure, *acc.SURE_LEFT)
            st.wait_for(lambda: held(fake) == 1, "the held logoff answer")
            check("the page says a logout runs", acc.wait_output(program, "account busy: 正在退出登录"),
                  program.output()[-2000:])
            time.sleep(0.5)
            session.screenshot(os.path.join(args.out_dir, "prefcenter_logout_busy.png"), window)

            # The impatient second click; a confirmation, should one open, is accepted.
            session.click(window, *acc.ACCOUNT_BUTTON)
            second = acc.find_window(session, program, acc.SURE_SIZE, timeout=3)
            check("no second logout confirmation", second is None)
            if second is not None:
                session.click(second, *acc.SURE_LEFT)
                time.sleep(0.5)

            fake.control("/_fake/account/release", {})
            check("the account page is logged out", acc.wait_output(program, "account page logged out"),
                  program.output()[-2000:])
            check("the page is idle again", acc.wait_output(program, "AccountFlight::end"), program.output()[-2000:])
            # A logout queued behind the first would start at once.
            acc.wait_for_count(program, "user logout, rc=", 2, timeout=3)
            check("one logoff call reached the service", len(fake.requests("103")) == 1, fake.requests("103"))
            check("one logout ran", program.output().count("user logout, rc=") == 1, program.output()[-2000:])
            session.screenshot(os.path.join(args.out_dir, "prefcenter_logout_twice_after.png"), window)

            for name, data in LOCAL.items():
                check("%s is the user's own" % name, acc.user_file(session, name) == data, acc.user_file(session, name))
            settings = (acc.user_file(session, "inputmethod.ini") or b"").decode("utf-8", "replace")
            check("the user's settings are back", "input_mode=2" in settings and "9001=" in settings, settings)
            check("the cloud dictionary file is intact", acc.user_file(session, "celldcits", "9001.bin") == CELL)
            for name in ("usercustom.bin.bak", "userdict.bin.bak", "inputmethod.ini.bak"):
                check("no %s is left" % name, acc.user_file(session, name) is None)
            check("no dictionary was unloaded", "delRes" not in program.output(), program.output()[-2000:])
            check("prefcenter still runs", program.running(), program.output()[-2000:])
    except Exception as exc:  # the session, the fake or the program did not start
        st.session_failed(exc)
        tally.failed += 1
    finally:
        if fake is not None:
            fake.stop()
    return st.summary(tally.passed, tally.failed)


if __name__ == "__main__":
    sys.exit(main())
