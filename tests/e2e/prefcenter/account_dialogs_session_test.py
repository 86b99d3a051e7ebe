#!/usr/bin/python3
"""Registration and password recovery through the real window, in the private
headless fcitx session against the fake online service (started here):
prefcenter opens its login dialog, whose registration button opens the
registration dialog; xdotool types into it and the fake sends the code. The
new account logs in and out; the login dialog's recovery button then sets a
new password, the old one is refused and the new one logs in. Last, the
registration form is closed with its × while the fake holds the registration's
answer: the form, then the login dialog go and the main window changes page
on a click, each step timed. The screenshots stay in the out folder. Prints "N passed, N failed".

    /usr/bin/python3 account_dialogs_session_test.py --devtree <build>/fcitx-devtree
        --prefcenter <build>/prefcenter/prefcenter --fake-nimbo-dir <src>/tests/fake_nimbo
        --fake-nimbo-proto <build>/tests/fake_nimbo/pyproto --out-dir <build>/tests/e2e/prefcenter
        [--preload <sanitizer runtimes>] [--nss-wrapper <libnss_wrapper.so>]
"""
import os
import sys
import time

import account_session as acc
import session_test as st

FORM_SIZE = (420, 330)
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
CLOSE_CROSS = (400, 18)  # the × of the form and of the login dialog (both 420 wide)
BASIC_ENTRY = (83, 122)  # the navigation's "基本设置"

USER = "13712345678"
FIRST_PASSWORD = "first123"
NEW_PASSWORD = "second456"


def fill_form(session, window, fake, phone, password):
    """Phone, code request, the code the fake sent, both passwords."""
    sent = len(fake.issued_codes())
    acc.type_into(session, window, PHONE, phone)
    session.click(window, *CODE_BUTTON)
    code = st.wait_for(lambda: fake.issued_codes()[sent:], "the code request")[0]
    acc.type_into(session, window, CODE, code)
    acc.type_into(session, window, PASSWORD, password)
    acc.type_into(session, window, CONFIRMATION, password)


def run_form(session, args, fake, program, login, kind, password, check):
    """Opens the form from the login dialog, fills it, confirms, and goes back
    to the login dialog from the success page."""
    register = kind == "register"
    since = program.mark()
    session.click(login, *(acc.REGISTER_LINK if register else acc.LOOKFOR_LINK))
    window = acc.need_window(session, program, FORM_SIZE, "%s dialog" % kind)
    fill_form(session, window, fake, USER, password)
    if register:
        session.click(window, *AGREEMENT_BOX)
        time.sleep(0.2)
    session.screenshot(os.path.join(args.out_dir, "account_%s_form.png" % kind), window)
    session.click(window, *(REGISTER_BUTTON if register else CONFIRM_BUTTON))
    line = "RegThread::run | user register, rc=" if register else \
        "LookforThread::run | user look for password, rc="
    program.wait_for_output(line, since=since)
    output = program.output(since)
    rc = output[output.index(line) + len(line):].split(",")[0]
    check("%s: the service answered 0" % kind, rc == "0", output[-3000:])
    time.sleep(0.5)
    session.screenshot(os.path.join(args.out_dir, "account_%s_success.png" % kind), window)
    session.click(window, *BACK_TO_LOGIN)
    done = ("register success" if register else "lookfor password success") + ", %s dialog closed" % \
        ("register" if register else "lookfor")
    check("%s: the success page goes back to the login dialog" % kind, acc.wait_output(program, done, since=since),
          program.output()[-3000:])
    check("%s: the login dialog is still open" % kind,
          acc.find_window(session, program, acc.LOGIN_SIZE, timeout=5) == login)


def log_out(session, program, window):
    since = program.mark()
    session.click(window, *acc.ACCOUNT_BUTTON)
    sure = acc.need_window(session, program, acc.SURE_SIZE, "logout confirmation")
    session.click(sure, *acc.SURE_LEFT)
    return acc.wait_output(program, "account page logged out", since=since)


def close_form_while_registering(session, program, window, fake, check):
    """注册 pressed while the fake holds the registration's answer, then the
    form's ×: the form goes, the login dialog behind it closes on its own ×,
    and the main window changes page on a click, each within its bound of
    the click by the program's own log."""
    session.click(window, *acc.ACCOUNT_BUTTON)
    login = acc.need_window(session, program, acc.LOGIN_SIZE, "login dialog")
    session.click(login, *acc.REGISTER_LINK)
    form = acc.need_window(session, program, FORM_SIZE, "register dialog")
    fill_form(session, form, fake, "13712345679", FIRST_PASSWORD)
    session.click(form, *AGREEMENT_BOX)
    fake.control("/_fake/script", {"cmd": "102", "replies": [{"hold": True}, {}]})
    session.click(form, *REGISTER_BUTTON)
    st.wait_for(lambda: fake.control("/_fake/account/held")["held"] == 1, "the held registration")
    # The form's worker gives its call up within about a second (the transfer
    # looks at the flag about once a second), which the login dialog's step
    # may still wait for; a worker that waited for the answer would hold it
    # for the fake's 5 s stall limit.
    steps = (("the form went after its ×", form, CLOSE_CROSS, "UserRegDialog closed by its close button", 2.0),
             ("the login dialog went after its ×", login, CLOSE_CROSS, "UserLoginDialog closed by its close button",
              3.0),
             ("the main window changed page after a click", window, BASIC_ENTRY, "MainWindow::showPage | page 0 shown",
              2.0))
    for what, target, point, line, bound in steps:
        took = st.seconds_to_line(program, line, st.click_then(session, program, target, point), timeout=10)
        st.check_within(check, "closed form: " + what, took, bound, program.output()[-2000:])
    fake.control("/_fake/account/release", {})
    check("closed form: prefcenter still runs", program.running(), program.output()[-2000:])


def main():
    parser = st.arg_parser()
    acc.add_fake_arguments(parser)
    args = parser.parse_args()
    return acc.run_with_fake(args, lambda session, fake, check: register_and_recover(session, args, fake, check))


def register_and_recover(session, args, fake, check):
    program, window, login = acc.start_prefcenter(session, args.prefcenter, fake)
    run_form(session, args, fake, program, login, "register", FIRST_PASSWORD, check)
    users = fake.control("/_fake/account/store")["users"]
    check("registration created the account", USER in users, users)
    check("the new account logs in", acc.log_in(session, program, login, USER, FIRST_PASSWORD),
          program.output()[-3000:])
    check("the account logs out", log_out(session, program, window), program.output()[-3000:])

    session.click(window, *acc.ACCOUNT_BUTTON)
    login = acc.need_window(session, program, acc.LOGIN_SIZE, "login dialog")
    run_form(session, args, fake, program, login, "lookfor", NEW_PASSWORD, check)
    check("the old password no longer logs in",
          not acc.log_in(session, program, login, USER, FIRST_PASSWORD, expect_success=False))
    time.sleep(0.3)
    session.screenshot(os.path.join(args.out_dir, "account_old_password.png"), login)
    check("the recovered password logs in", acc.log_in(session, program, login, USER, NEW_PASSWORD),
          program.output()[-3000:])
    check("the account page shows the account", "account page shows nick-" + USER in program.output())
    time.sleep(0.5)
    session.screenshot(os.path.join(args.out_dir, "account_recovered_login.png"), window)
    violations = fake.control("/_fake/violations")
    check("the service saw well-formed requests", not violations, violations)
    output = program.output()
    check("no password in the program's output",
          FIRST_PASSWORD not in output and NEW_PASSWORD not in output)
    check("prefcenter still runs", program.running(), output[-2000:])
    check("the account logs out again", log_out(session, program, window), program.output()[-3000:])
    close_form_while_registering(session, program, window, fake, check)


if __name__ == "__main__":
    sys.exit(main())
