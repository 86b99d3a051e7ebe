#!/usr/bin/python3
"""Backup and restore of the custom phrases through the real window, in the
private headless fcitx session against the fake online service: prefcenter
logs in through its login dialog, the account page keeps only the custom
phrases among its choices, and its backup button runs with the real
confirmation and progress boxes, clicked with xdotool; the phrases are
changed, restored through the restore button, and after an input reset the
module types the restored phrase. Prints "N passed, N failed".

    /usr/bin/python3 backup_session_test.py --devtree <build>/fcitx-devtree
        --prefcenter <build>/prefcenter/prefcenter --fake-nimbo-dir <src>/tests/fake_nimbo
        --fake-nimbo-proto <build>/tests/fake_nimbo/pyproto --out-dir <folder for the screenshots>
        [--preload <sanitizer runtimes>] [--nss-wrapper <libnss_wrapper.so>]
"""
import os
import sys
import time

import account_session as acc
import session_test as st
from session_test import check, check_eq

PHONE = "13800138000"
PASSWORD = "fake-pass-1"
NICK = "备份人"
ABBREVIATION = "zdyx"
BACKED_UP = "塔文备份"
CHANGED = "改过短语"
SETTINGS = "[common]\nenzh=1\ninput_mode=1\npreliminary_word_num=5\n"
# Only the custom phrases go up and come back.
UNTICKED = ("checkBox_28", "checkBox_30", "checkBox_16", "checkBox_21")

TESTS = st.Cases()
case = TESTS.case


def phrase_bytes(phrase):
    return b"\xff\xfe" + ("%s=1,%s\n" % (ABBREVIATION, phrase)).encode("utf-16-le")


def phrase_file(session):
    return session.path(".config", "tavrin", "usercustom.bin")


def write_phrase(session, phrase):
    path = phrase_file(session)
    with open(path + ".tmp", "wb") as f:
        f.write(phrase_bytes(phrase))
    os.replace(path + ".tmp", path)


def read_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None



def seed_user_files(home):
    st.write_settings(home, SETTINGS)


def choice(session, box):
    """The saved value of a choice box; the window's default (ticked) when unsaved."""
    value = st.read_settings(session).get("user_info", acc.CHOICE_KEYS[box], fallback=None)
    return value is None or value.lower() not in ("", "0", "false")


def transfer(session, button, result_line, shot):
    """Presses the page's button, confirms, waits for the result in the
    progress box and closes it with "确定"."""
    since = APP["program"].mark()
    session.click(APP["window"], *button)
    sure = acc.need_window(session, APP["program"], acc.SURE_SIZE, "confirmation")
    time.sleep(0.5)  # shown, perhaps not yet painted
    session.screenshot(os.path.join(ARGS.out_dir, shot + "-confirm.png"), sure)
    session.click(sure, *acc.SURE_LEFT)
    box = acc.need_window(session, APP["program"], acc.UPLOAD_SIZE, "progress box")
    APP["program"].wait_for_output(result_line, timeout=90, since=since)
    time.sleep(0.3)
    session.screenshot(os.path.join(ARGS.out_dir, shot + "-result.png"), box)
    session.click(box, *acc.UPLOAD_OK)
    st.wait_for(lambda: acc.find_window(session, APP["program"], acc.UPLOAD_SIZE, timeout=0.2) is None,
                "the progress box to close")


# ---------------------------------------------------------------------------
@case
def log_in_through_the_window(session, ic):
    program, window, dialog = acc.start_prefcenter(session, ARGS.prefcenter, FAKE)
    APP.update(program=program, window=window)
    check(acc.log_in(session, program, dialog, PHONE, PASSWORD), "no login; output:\n" + program.output())
    with open(session.path(".config", "tavrin", "nimbo.ini"), encoding="utf-8") as f:
        state = f.read()
    check("uid=" in state and PASSWORD not in state, "nimbo.ini after the login")


@case
def keep_only_the_custom_phrases(session, ic):
    time.sleep(0.5)  # the page's new looks
    for box in UNTICKED:
        if choice(session, box):
            session.click(APP["window"], *acc.CHOICES[box])
    st.wait_for(lambda: not any(choice(session, box) for box in UNTICKED), "the choices to be saved")
    check(choice(session, "checkBox_29") and choice(session, "checkBox_18"), "the custom phrases stay chosen")


@case
def back_up_the_phrases(session, ic):
    write_phrase(session, BACKED_UP)
    time.sleep(1.1)  # the module compares the file's time in seconds
    words = st.offered_after_reset(ic, ABBREVIATION, lambda words: BACKED_UP in words)
    check(BACKED_UP in words, "the phrase before the backup: %r" % words)
    transfer(session, acc.BACKUP_BUTTON, "result shown, mode 1 success", "backup")
    sent = FAKE.requests("1010")
    check_eq([r["param"]["sortidlist"] for r in sent], ["4"], "kinds uploaded")
    check("upload_last_time" in open(st.settings_file(session), encoding="utf-8").read(), "backup time stamped")


@case
def change_the_phrases(session, ic):
    write_phrase(session, CHANGED)
    time.sleep(1.1)
    words = st.offered_after_reset(ic, ABBREVIATION, lambda words: CHANGED in words and BACKED_UP not in words)
    check(CHANGED in words and BACKED_UP not in words, "candidates after the change: %r" % words)


@case
def restore_the_phrases(session, ic):
    program = APP["program"]
    transfer(session, acc.RESTORE_BUTTON, "result shown, mode 2 success", "restore")
    program.wait_for_output("pages filled again after a restore", timeout=30)
    out = program.output()
    check(out.index("cloud dictionaries compared after a restore") < out.index("pages filled again after a restore"),
          "after-restore order:\n" + out)
    check_eq(read_bytes(phrase_file(session)), phrase_bytes(BACKED_UP), "the restored phrase file")
    check_eq([r["param"]["type"] for r in FAKE.requests("1009")][-1:], ["4"], "kinds restored")
    time.sleep(0.5)
    session.screenshot(os.path.join(ARGS.out_dir, "restore-account-page.png"), APP["window"])


@case
def module_types_the_restored_phrase(session, ic):
    time.sleep(1.1)
    words = st.offered_after_reset(ic, ABBREVIATION, lambda words: BACKED_UP in words and CHANGED not in words)
    check(BACKED_UP in words and CHANGED not in words, "candidates after the restore: %r" % words)
    ic.type(ABBREVIATION)
    ic.key(ord("1") + words.index(BACKED_UP))
    check_eq(ic.take_commits(), BACKED_UP, "committed text")
    check(PASSWORD not in APP["program"].output(), "the password in the program's output")
    check(APP["program"].running(), "prefcenter ended")


def run(session):
    session.wait_engine_ready()
    ic = session.new_context("prefcenter-backup-e2e")
    tally = st.run_cases(TESTS, lambda fn: fn(session, ic), stop_on_failure=True)
    if tally.failed:
        for program in session.programs:
            print("--- %s output ---\n%s" % (program.name, program.output()))
        st.print_tail("module log (tail)", session.module_log(), 30)
    return tally.passed, tally.failed + st.fcitx_exited(session)


def main():
    global ARGS, FAKE, APP
    parser = st.arg_parser()
    acc.add_fake_arguments(parser)
    ARGS = parser.parse_args()
    os.makedirs(ARGS.out_dir, exist_ok=True)
    APP = {}  # prefcenter: its program and main window
    try:
        FAKE = acc.FakeService(ARGS.fake_nimbo_dir, ARGS.fake_nimbo_proto)
        # The login brings the account's settings; later downloads serve what was backed up.
        acc.seed_account(FAKE, PHONE, PASSWORD, NICK,
                         [{"items": [{"type": "18", "content": SETTINGS}]}, {"kind": "store"}])
    except Exception as exc:
        st.session_failed(exc)
        return st.summary(0, 1)
    try:
        return st.run_gui_session(ARGS, run, seed=seed_user_files)
    finally:
        FAKE.stop()


if __name__ == "__main__":
    sys.exit(main())
