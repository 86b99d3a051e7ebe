#!/usr/bin/python3
"""Closing the real settings window waits for no online call, in the private
headless fcitx session: a click on the close button takes the window off the
screen at once and the program ends soon after,
- with a service that accepts connections and never answers, while the
  window's start-up queries are out;
- against the fake holding the catalogue query, with the library's default
  stall time, after the browser was opened and closed while the query hung.
Without the behaviour the window stays until the call's time-out, 8 s and more.
Prints the measured times and "N passed, N failed".

    /usr/bin/python3 close_session_test.py --devtree <build>/fcitx-devtree
        --prefcenter <build>/prefcenter/prefcenter --fake-nimbo-dir <src>/tests/fake_nimbo
        --fake-nimbo-proto <build>/tests/fake_nimbo/pyproto --out-dir <build>/tests/e2e/prefcenter
        [--click-targets <build>/prefcenter/screenshots/cell-click-targets.txt]
        [--preload <sanitizer runtimes>] [--nss-wrapper <libnss_wrapper.so>]
"""
import os
import sys
import time

import account_session as acc
import nofreeze_session_test as nf
import session_test as st

CATALOGUE_CMD = "100807"
# Bounds from the click to the program's own record, with room for a loaded
# machine: the window goes within 2 s, the program within 4 s (without the
# behaviour the window stays for the call's time-out, 8 s and more).
GONE_LIMIT = 2.0
END_LIMIT = 4.0


def close_and_measure(session, program, window, targets, what, check):
    """Clicks the close button; checks and prints how long after the click the
    program hid its windows and came to its end, by its own log."""
    click = st.click_then(session, program, window, targets["pushButton_close"])
    gone = st.seconds_to_line(program, "MainWindow::on_pushButton_close_clicked | windows hidden", click)
    ended = st.seconds_to_line(program, "main | prefcenter ends", click)
    st.check_within(check, "%s: the window is gone after the click" % what, gone, GONE_LIMIT, program.output()[-3000:])
    st.check_within(check, "%s: the program ends after the click" % what, ended, END_LIMIT, program.output()[-3000:])
    check("%s: the program ends normally" % what, program.wait(60) == 0, program.output()[-3000:])


def close_with_a_silent_service(session, args, targets, check):
    listener = nf.silent_service()
    host = "127.0.0.1:%d" % listener.getsockname()[1]
    env = {"NIMBO_RESOURCE_HOST": host, "NIMBO_ACCOUNT_HOST": host, "ASAN_OPTIONS": st.SANITIZER_ASAN_OPTIONS}
    program = session.launch([args.prefcenter], env=env)
    window = program.window()
    # The first start-up query connects; it is held open unanswered. The
    # wait only keeps a fault from hanging the test.
    listener.settimeout(60)
    caller, _ = listener.accept()
    time.sleep(0.3)
    session.screenshot(os.path.join(args.out_dir, "close-silent-before.png"), window)
    close_and_measure(session, program, window, targets, "silent service", check)
    caller.close()
    listener.close()


def close_after_a_hung_catalogue_query(session, args, fake, targets, check):
    fake.control("/_fake/script", {"cmd": CATALOGUE_CMD, "replies": [{"kind": "hang"}]})
    env = fake.env()
    del env["NIMBO_LOW_SPEED_TIME"]  # the library's default stall time
    program = session.launch([args.prefcenter], env=env)
    window = program.window()
    browser = nf.open_browser(session, program, window, targets)
    st.wait_for(lambda: fake.requests(CATALOGUE_CMD), "the catalogue query")
    nf.close_browser(session, program, browser, targets, check, "the browser closes while the query hangs")
    close_and_measure(session, program, window, targets, "hung catalogue query", check)
    session.screenshot(os.path.join(args.out_dir, "close-hung-after.png"))


def main():
    args = nf.arguments()
    targets = st.read_click_targets(args.click_targets, nf.CLICK_TARGETS)

    def body(session, fake, check):
        close_with_a_silent_service(session, args, targets, check)
        close_after_a_hung_catalogue_query(session, args, fake, targets, check)

    return acc.run_with_fake(args, body)


if __name__ == "__main__":
    sys.exit(main())
