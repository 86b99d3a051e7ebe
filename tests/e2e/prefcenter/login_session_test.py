#!/usr/bin/python3
"""Login and logout in the real window: prefcenter runs in the private headless
fcitx session against the fake online service, started with "login" so the
account page opens with the login dialog; xdotool types the phone number and
the password and presses the login button. The account page then shows the
nickname and the account's files replace the user's; the logout button and its
confirmation bring the user's files back. Screenshots stay in the out folder.
Prints "N passed, N failed".

    /usr/bin/python3 login_session_test.py --devtree <build>/fcitx-devtree
        --prefcenter <build>/prefcenter/prefcenter --fake-nimbo-dir <src>/tests/fake_nimbo
        --fake-nimbo-proto <build>/tests/fake_nimbo/pyproto --out-dir <build>/tests/e2e/prefcenter
        [--preload <sanitizer runtimes>] [--nss-wrapper <libnss_wrapper.so>]
"""
import os
import sys
import time

import account_session as acc
import session_test as st

PHONE, PASSWORD, NICK = acc.PHONE, acc.PASSWORD, acc.NICK
LOCAL = {"usercustom.bin": b"LOCAL custom", "userdict.bin": acc.LOCAL_DICT}
SETTINGS = "[common]\ninput_mode=2\n"
ACCOUNT_SETTINGS = "[common]\ninput_mode=1\n"


def seed(home):
    folder = os.path.join(home, ".config", "tavrin")
    os.makedirs(folder, exist_ok=True)
    for name, data in LOCAL.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    st.write_settings(home, SETTINGS)


def read(session, name):
    try:
        with open(session.path(".config", "tavrin", name), "rb") as f:
            return f.read()
    except OSError:
        return None


def main():
    parser = st.arg_parser()
    acc.add_fake_arguments(parser)
    args = parser.parse_args()

    tally = st.Tally()
    check = tally.record
    fake = None
    try:
        fake = acc.FakeService(args.fake_nimbo_dir, args.fake_nimbo_proto)
        acc.seed_account(fake, PHONE, PASSWORD, NICK, acc.account_copies(ACCOUNT_SETTINGS))
        with st.gui_session(args, seed=seed) as session:
            program = session.launch([args.prefcenter, "login"], env=fake.env())
            window = program.window()
            dialog = acc.find_window(session, program, acc.LOGIN_SIZE)
            check("the login dialog opens", dialog is not None, program.output()[-2000:])
            if dialog is not None:
                shot = os.path.join(args.out_dir, "prefcenter_login_dialog.png")
                check("the account page shows the nickname",
                      acc.log_in(session, program, dialog, PHONE, PASSWORD, shot=shot)
                      and "account page shows " + NICK in program.output(), program.output()[-2000:])
                time.sleep(0.5)
                session.screenshot(os.path.join(args.out_dir, "prefcenter_login_account.png"), window)
                check("the account's dictionary replaces the user's", read(session, "userdict.bin") == acc.ACCOUNT_DICT)
                check("the user's dictionary is set aside", read(session, "userdict.bin.bak") == acc.LOCAL_DICT)
                check("the account's settings are in place", b"input_mode=1" in (read(session, "inputmethod.ini") or b""))

                session.click(window, *acc.ACCOUNT_BUTTON)
                sure = acc.find_window(session, program, acc.SURE_SIZE)
                check("the logout confirmation opens", sure is not None)
                if sure is not None:
                    session.screenshot(os.path.join(args.out_dir, "prefcenter_logout_confirm.png"), sure)
                    session.click(sure, *acc.SURE_LEFT)
                    check("the account page is logged out",
                          acc.wait_output(program, "account page logged out"), program.output()[-2000:])
                    time.sleep(0.5)
                    session.screenshot(os.path.join(args.out_dir, "prefcenter_logout_account.png"), window)
                    for name, text in LOCAL.items():
                        check("%s is back" % name, read(session, name) == text, read(session, name))
                    # The window fills in its defaults at start, so the user's key is what counts.
                    check("the settings are back", b"input_mode=2" in (read(session, "inputmethod.ini") or b""),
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
