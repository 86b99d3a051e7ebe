#!/usr/bin/python3
"""The real settings window stays live whatever the online service does, in the
private headless fcitx session:
- with a service that accepts connections and never answers, the window maps
  at once;
- against the fake service sending a dictionary file at two bytes a second (a
  slow line, above the minimum speed the program is given), a category chosen
  in the browser during the download shows its list, the browser closes at
  once while the download goes on, the registration dialog's 注册 then
  answers, and the program's close button ends the program and the download
  with no file and no record left.
Each answer is timed by the program's own log, from its first line or from the
action; without the behaviour each would take a minute or more. Prints the
measured times and "N passed, N failed".

    /usr/bin/python3 nofreeze_session_test.py --devtree <build>/fcitx-devtree
        --prefcenter <build>/prefcenter/prefcenter --fake-nimbo-dir <src>/tests/fake_nimbo
        --fake-nimbo-proto <build>/tests/fake_nimbo/pyproto --out-dir <build>/tests/e2e/prefcenter
        [--click-targets <build>/prefcenter/screenshots/cell-click-targets.txt]
        [--preload <sanitizer runtimes>] [--nss-wrapper <libnss_wrapper.so>]
"""
import os
import socket
import sys
import time

import account_dialogs_session_test as reg
import account_session as acc
import cell_session_test as cell
import session_test as st

DICTIONARY_ID = cell.DICTIONARY_ID
NAV_CENTRE_X = 83
DICTIONARY_NAV_Y = 100 + 40 * 1 + 21
ACCOUNT_NAV_Y = 100 + 40 * 6 + 21
PAGE_POINT = (420, 300)
BROWSER_SIZE = (450, 420)
CATEGORY_BOX = (145, 68)  # the browser's category box, in its window
CLICK_TARGETS = {"pushButton_19": (544, 237), "cellDownload": (380, 137), "browserTitle": (80, 27),
                 "pushButton_close": (647, 15)}
# Failure bounds, in seconds, by the program's own log. With four busy
# processes on each of two cores the window showed 2.5 s after the program's
# first line and each answer came within 0.1 s of its action; the bounds
# leave room for a busier machine and stay far below the minute or more that
# waiting for the service would take.
MAP_LIMIT = 20     # from the program's first line to its window shown
ANSWER_LIMIT = 10  # from an action to the program's line of its answer
BROWSER_CLOSED = "DictionaryPage | the cloud dictionary browser closed"


def close_browser(session, program, browser, targets, check, what):
    """Escape in the browser: the program closes it at once, by its own log,
    and it leaves the screen."""
    session.click(browser, *targets["browserTitle"])
    took = st.seconds_to_line(program, BROWSER_CLOSED, st.act_then(program, lambda: session.key("Escape")))
    st.check_within(check, what, took, ANSWER_LIMIT, program.output()[-3000:])
    st.wait_for(lambda: browser not in session.windows_of(program.pid), "the closed browser off the screen")


def silent_service():
    """A listener the kernel accepts connections for, which never answers."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    return listener


def window_maps_with_a_silent_service(session, args, check):
    listener = silent_service()
    host = "127.0.0.1:%d" % listener.getsockname()[1]
    env = {"NIMBO_RESOURCE_HOST": host, "NIMBO_ACCOUNT_HOST": host, "ASAN_OPTIONS": st.SANITIZER_ASAN_OPTIONS}
    program = session.launch([args.prefcenter], env=env)
    st.check_within(check, "the window shows while the service never answers",
                    st.seconds_from_start(program, "openMainWindow | window shown"), MAP_LIMIT,
                    program.output()[-3000:])
    session.screenshot(os.path.join(args.out_dir, "nofreeze-silent-start.png"), program.window())
    # Closing the listener resets the connections that wait; the program ends.
    listener.close()
    program.click(*CLICK_TARGETS["pushButton_close"])
    check("the program ends after the close button", program.wait(60) == 0, program.output()[-3000:])


def dictionary_requested(fake):
    return any(r.get("path") == "/dict/%s.zip" % DICTIONARY_ID for r in fake.control("/_fake/requests"))


def open_browser(session, program, window, targets):
    """Scrolls the dictionary page to its end and presses "添加分类词库"."""
    for _ in range(10):
        program.click(NAV_CENTRE_X, DICTIONARY_NAV_Y, window=window)
        time.sleep(0.3)
        session.xdotool("mousemove", "--window", window, *map(str, PAGE_POINT))
        for _ in range(15):
            session.xdotool("click", "5")
        program.click(*targets["pushButton_19"], window=window)
        browser = acc.find_window(session, program, BROWSER_SIZE, timeout=3)
        if browser:
            return browser
    raise st.Failure("the browser did not open")


def lists_shown(program):
    return program.output().count("CellTable::showList | rows shown:")


def browse_during_a_slow_download(session, args, fake, check):
    targets = st.read_click_targets(args.click_targets, CLICK_TARGETS)
    fake.pace_dictionaries(1, 0.5)
    env = dict(fake.env(), NIMBO_DOWNLOAD_MIN_SPEED="1")
    program = session.launch([args.prefcenter], env=env)
    window = program.window()
    shown = lists_shown(program)
    browser = open_browser(session, program, window, targets)
    st.wait_for(lambda: lists_shown(program) > shown, "the recommended list")
    session.click(browser, *targets["cellDownload"])
    st.wait_for(lambda: dictionary_requested(fake), "the download's request")

    # The wheel turns the category box to "地理信息": the first region's list.
    session.xdotool("mousemove", "--window", browser, *map(str, CATEGORY_BOX))
    wheel = st.act_then(program, lambda: session.xdotool("click", "5"))
    took = st.seconds_to_line(program, "CellTable::showList | rows shown:", wheel)
    if "getAreaThesaurusRes index = 1001" not in program.output(wheel[0]):
        took = None  # a list shown, but not the region's
    st.check_within(check, "a category chosen during the download shows its list", took, ANSWER_LIMIT,
                    program.output()[-3000:])
    session.screenshot(os.path.join(args.out_dir, "nofreeze-category-during-download.png"), browser)

    close_browser(session, program, browser, targets, check, "the browser closes during the download")

    register_answers(session, args, fake, program, window, check)
    check("the download went on behind the closed browser",
          "downloadResourceByUrl rc = " not in program.output(), program.output()[-3000:])
    program.click(*targets["pushButton_close"], window=window)
    check("the program ends after the close button", program.wait(60) == 0, program.output()[-3000:])
    check("the download ended with the program",
          "CellDownloads::finish | cancelled with the program: " + DICTIONARY_ID in program.output(),
          program.output()[-3000:])
    check("no dictionary file is left", not os.path.exists(cell.dictionary_file(session)))
    check("the dictionary is not recorded", cell.recorded_name(session) is None)


def register_answers(session, args, fake, program, window, check):
    """注册 with a wrong code: the code check answers "验证码有误"."""
    program.click(NAV_CENTRE_X, ACCOUNT_NAV_Y, window=window)
    time.sleep(0.3)
    session.click(window, *acc.ACCOUNT_BUTTON)
    login = acc.need_window(session, program, acc.LOGIN_SIZE, "login dialog")
    session.click(login, *acc.REGISTER_LINK)
    form = acc.need_window(session, program, reg.FORM_SIZE, "registration dialog")
    sent = len(fake.issued_codes())
    acc.type_into(session, form, reg.PHONE, reg.USER)
    session.click(form, *reg.CODE_BUTTON)
    st.wait_for(lambda: fake.issued_codes()[sent:], "the code request")
    acc.type_into(session, form, reg.CODE, "000000")
    acc.type_into(session, form, reg.PASSWORD, reg.FIRST_PASSWORD)
    acc.type_into(session, form, reg.CONFIRMATION, reg.FIRST_PASSWORD)
    session.click(form, *reg.AGREEMENT_BOX)
    time.sleep(0.2)
    took = st.seconds_to_line(program, "on_pushButton_clicked | user sendVerify, rc=",
                              st.click_then(session, program, form, reg.REGISTER_BUTTON))
    st.check_within(check, "注册 answers", took, ANSWER_LIMIT, program.output()[-3000:])
    time.sleep(0.3)
    session.screenshot(os.path.join(args.out_dir, "nofreeze-register-answered.png"), form)
    session.key("Escape")
    acc.find_window(session, program, acc.LOGIN_SIZE, timeout=5)
    session.key("Escape")


def arguments():
    """The session's arguments, the fake's and the click targets' file; makes the output folder."""
    parser = st.arg_parser()
    acc.add_fake_arguments(parser)
    parser.add_argument("--click-targets", default="", help="points measured by the offscreen test")
    args = parser.parse_args()
    os.makedirs(args.out_dir, exist_ok=True)
    return args


def main():
    args = arguments()

    def body(session, fake, check):
        window_maps_with_a_silent_service(session, args, check)
        browse_during_a_slow_download(session, args, fake, check)

    return acc.run_with_fake(args, body)


if __name__ == "__main__":
    sys.exit(main())
