#!/usr/bin/python3
"""End-to-end test of the module's start when a stopped logout left the
user's files set aside and the account's copies in place (the account
already forgotten, as a logout killed half-way leaves them), in a real
headless fcitx. Each case runs its own session:
- nothing left: the module needs no Qt or ICU library, and fcitx maps none
  (but the two ICU libraries its own keyboard-layout add-on brings);
- the repair's lock held by another program (one stopped inside its own
  repair): fcitx comes up with no Qt or ICU mapped, an input context is
  created at once, a key typed comes back as typed within the start's bound,
  and `fcitx-remote -e`, then SIGTERM, end fcitx within it; once the lock is
  let go, the repair finishes before anything is read: the user's own words,
  settings and cloud dictionary are in use, never the account's;
- the repair failing (the swap's record cannot be written: made immutable):
  the module reads the account's copies but writes none, and the log says the
  repair failed and why; once the fault is gone its next try brings the
  user's files back (their cloud dictionaries loaded in place of the
  account's, with no restart), or, when fcitx ends first, its last try at the end (on
  SIGTERM, and on `fcitx-remote -e`): the words chosen before and after are
  in the user's own dictionary when fcitx ends.
Prints "N passed, N failed".

    /usr/bin/python3 user_files_repair_session_test.py --devtree <build>/fcitx-devtree [--part K/N]
"""
import fcntl
import os
import shutil
import signal
import struct
import subprocess
import sys
import time

import dbus

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
import kestime_fcitx as kf  # noqa: E402
import session_test as st  # noqa: E402
import user_dictionary  # noqa: E402

CASES = st.Cases()
case = CASES.case

OWN_WORD, OWN_KEYS = "本机词", "benjici"
ACCOUNT_WORD, ACCOUNT_KEYS = "账号词", "zhanghaoci"
OWN_DICT = user_dictionary.userdict_bytes([(OWN_WORD, "ben'ji'ci", 2)])
ACCOUNT_DICT = user_dictionary.userdict_bytes([(ACCOUNT_WORD, "zhang'hao'ci", 3)])
# The user's cloud dictionary 9001, set aside while the account's session ran
# with its own 9004.
OWN_CELL_WORD, OWN_CELL_KEYS = "塔文秘词", "tawenmici"
ACCOUNT_CELL_WORD, ACCOUNT_CELL_KEYS = "账号云词", "zhanghaoyunci"
# The candidates a page shows tell whose settings are in use.
OWN_PAGE, ACCOUNT_PAGE = 3, 7
OWN_SETTINGS = ("[common]\nenzh=1\ninput_mode=1\npreliminary_word_num=%d\n[celldict_set]\n9001=\"1200,own\"\n"
                % OWN_PAGE)
ACCOUNT_SETTINGS = ("[common]\nenzh=1\ninput_mode=1\npreliminary_word_num=%d\n[celldict_set]\n"
                    "9004=\"10,account\"\n" % ACCOUNT_PAGE)
# A logout stopped once it forgot the account, before any file came back.
RECORD = ("stage=in\ncelldcits=celldcits.bak\nusercustom.bin=usercustom.bin.bak\nuserdict.bin=userdict.bin.bak\n"
          "inputmethod.ini=inputmethod.ini.bak\nend\n")
LOCK_FILE = "account-swap.lock"
START_REPAIR_BYTE = 1  # the lock's part a start's repair takes (userfiles/swaplock.h)
# Generous: the module's bound on a start-up that makes no progress is 3 s.
ANSWERED_WITHIN = 12
END_WITHIN = 12
CHOSEN_BEFORE = ["shi", "ma", "ta", "li", "yi"]  # five: a save is due
CHOSEN_AFTER = ["ke", "le"]
# Qt, and the ICU library only Qt brings (fcitx's own keyboard-layout add-on
# maps ICU's common and data libraries through libxml2).
NO_QT = ("libQt5", "libicui18n")


def folder(home, *name):
    return os.path.join(home, ".config", "tavrin", *name)


def phrases(text):
    return b"\xff\xfe" + text.encode("utf-16-le")


def seed_stopped_logout(home):
    files = {
        "userdict.bin": ACCOUNT_DICT, "userdict.bin.bak": OWN_DICT,
        "usercustom.bin": phrases("zhdy=1,账号短语\n"), "usercustom.bin.bak": phrases("bjdy=1,本机短语\n"),
        "inputmethod.ini": ACCOUNT_SETTINGS.encode(), "inputmethod.ini.bak": OWN_SETTINGS.encode(),
        "nimbo.ini": b"[common]\nuid=ANON-42\n", "account-swap.journal": RECORD.encode(),
        "celldcits/9004.bin": ("%s\tzhang hao yun ci\t1000000\n" % ACCOUNT_CELL_WORD).encode(),
        "celldcits.bak/9001.bin": ("%s\tta wen mi ci\t1000000\n" % OWN_CELL_WORD).encode(),
    }
    for sub in ("celldcits", "celldcits.bak"):
        os.makedirs(folder(home, sub), exist_ok=True)
    for name, data in files.items():
        with open(folder(home, name), "wb") as f:
            f.write(data)


class HeldLock:
    """The start repair's part of the swap's lock, held as another program's
    repair holds it (an open file description's write lock)."""

    def __init__(self, home):
        self.fd = os.open(folder(home, LOCK_FILE), os.O_RDWR | os.O_CREAT, 0o600)
        lock = struct.pack("hhqqi4x", fcntl.F_WRLCK, os.SEEK_SET, START_REPAIR_BYTE, 1, 0)
        fcntl.fcntl(self.fd, fcntl.F_OFD_SETLK, lock)

    def release(self):
        if self.fd >= 0:
            os.close(self.fd)
            self.fd = -1


def logged(session, text):
    return any(text in line for line in session.module_log_of(session.fcitx.pid))


def key_answer(ic, keyval):
    """A key pressed as an application sends it, not waiting for fcitx:
    fcitx's answer (0: the key goes to the application as typed) and the
    seconds it took."""
    answers = []
    began = time.monotonic()
    ic.ic.ProcessKeyEvent(dbus.UInt32(keyval), dbus.UInt32(0), dbus.UInt32(0), dbus.Int32(0), dbus.UInt32(0),
                          reply_handler=lambda reply: answers.append(int(reply)),
                          error_handler=lambda error: answers.append(str(error)), timeout=ANSWERED_WITHIN * 4)
    st.wait_for(lambda: ic.pump(0.05) or answers, "fcitx's answer to the key", ANSWERED_WITHIN * 4)
    return answers[0], time.monotonic() - began


def timed_end(end):
    began = time.monotonic()
    code = end()
    return code, time.monotonic() - began


def learn(ic, keys):
    """Chooses the second candidate for each input; the words chosen."""
    words = []
    for k in keys:
        ic.type(k)
        st.check(len(ic.candidates) >= 2, "two candidates for %s: %s" % (k, ic.candidates))
        ic.key(ord("2"))
        words.append(ic.take_commits())
    ic.reset()
    return words


def words_in_dictionary(session):
    with open(session.path(".config", "tavrin", "userdict.bin"), "rb") as f:
        return user_dictionary.userdict_texts(f.read()) or []


def check_offered(ic, keys, word, wanted, whose):
    words = st.offered(ic, keys)
    st.check((word in words) == wanted, "%s %s: %s" % (whose, "not offered" if wanted else "offered", words))


def check_own_files_in_use(session, ic):
    # A dictionary put in place while fcitx runs is read behind an input reset.
    own = st.offered_after_reset(ic, OWN_KEYS, lambda words: OWN_WORD in words)
    st.check(OWN_WORD in own, "the user's own word not offered: %s" % own)
    check_offered(ic, ACCOUNT_KEYS, ACCOUNT_WORD, False, "the account's word")
    check_offered(ic, OWN_CELL_KEYS, OWN_CELL_WORD, True, "the user's cloud dictionary's word")
    check_offered(ic, ACCOUNT_CELL_KEYS, ACCOUNT_CELL_WORD, False, "the account's cloud dictionary's word")
    ic.type("shi")
    page = len(ic.candidates)
    ic.key(st.KEY_ESCAPE)
    st.check_eq(page, OWN_PAGE, "candidates a page shows (the user's settings: %d, the account's: %d)"
                % (OWN_PAGE, ACCOUNT_PAGE))
    st.check(not os.path.exists(session.path(".config", "tavrin", "account-swap.journal")),
             "the swap's record is gone")


def session_with(args, seed):
    return kf.FcitxSession(args.devtree, seed=seed, env=st.fcitx_env(args.preload), keep_home=args.keep_home)


@case
def nothing_left_maps_no_qt_or_icu(args):
    module = os.path.join(args.devtree, "lib", "fcitx-kestime.so")
    needed = subprocess.run(["ldd", module], stdout=subprocess.PIPE, text=True, check=True).stdout
    qt = [line.strip() for line in needed.splitlines() if "libQt5" in line or "libicu" in line]
    st.check_eq(qt, [], "the Qt and ICU libraries the module needs")
    with session_with(args, None) as session:
        session.wait_engine_ready()
        st.check_eq(kf.mapped_files(session.fcitx.pid, NO_QT), [], "Qt and ICU libraries fcitx maps")
        st.check(not os.path.exists(session.path(".config", "tavrin", LOCK_FILE)),
                 "the look for work left took the swap's lock")


def held_start(session, name):
    """The module waits for the repair with the lock held: an input context
    comes at once, and a key typed goes to the application as typed within
    the start's bound. The input context."""
    began = time.monotonic()
    ic = session.new_context(name)
    created = time.monotonic() - began
    st.check(created < ANSWERED_WITHIN, "the input context took %.1f s" % created)
    answer, took = key_answer(ic, ord("a"))
    print("%s: the input context took %.1f s, the key %.1f s" % (name, created, took))
    st.check(answer == 0 and took < ANSWERED_WITHIN,
             "the key's answer %s after %.1f s (0: as typed)" % (answer, took))
    return ic


@case
def a_repair_waiting_for_the_lock_holds_nothing_up(args):
    held = []

    def seed(home):
        seed_stopped_logout(home)
        held.append(HeldLock(home))

    with session_with(args, seed) as session:
        try:
            held_start(session, "held")
            st.check_eq(kf.mapped_files(session.fcitx.pid, NO_QT), [],
                        "Qt and ICU libraries fcitx maps with work left")
            code, took = timed_end(lambda: session.end_fcitx_remotely(timeout=60))
            print("fcitx-remote -e took %.1f s" % took)
            st.check(code == 0 and took < END_WITHIN, "fcitx-remote -e: exit code %s after %.1f s" % (code, took))

            session._start_fcitx()
            held_start(session, "held-sigterm")
            code, took = timed_end(lambda: session.end_fcitx(signal.SIGTERM, timeout=60))
            print("SIGTERM took %.1f s" % took)
            st.check(code >= 0 and took < END_WITHIN, "SIGTERM: exit code %s after %.1f s" % (code, took))
            st.check_eq(open(session.path(".config", "tavrin", "userdict.bin"), "rb").read(), ACCOUNT_DICT,
                        "the account's dictionary, before the repair ran")

            loaded = session.module_log().count(kf.ENGINE_LOADED)
            session._start_fcitx()
            held_start(session, "held-then-let-go")
            held[0].release()
            session.wait_engine_ready(starts=loaded + 1)
            st.check(logged(session, "what a stopped login, logout or install left was finished"),
                     "the log says the repair finished")
            check_own_files_in_use(session, session.new_context("repaired"))
        finally:
            for lock in held:
                lock.release()


def immutable(path, on):
    subprocess.run(["chattr", "+i" if on else "-i", path], check=True)


def through_a_failed_repair(args, body):
    """body(session) in a session started on the stopped logout whose record
    cannot be rewritten (made immutable): the logout cannot be put on record."""
    if os.geteuid() != 0:
        raise st.Skip("making a file immutable needs root")
    homes = []

    def seed(home):
        seed_stopped_logout(home)
        immutable(folder(home, "account-swap.journal"), True)
        homes.append(home)

    try:
        with session_with(args, seed) as session:
            body(session)
    finally:
        # The session cannot remove an immutable file.
        for home in homes:
            if os.path.exists(folder(home, "account-swap.journal")):
                immutable(folder(home, "account-swap.journal"), False)
            if not args.keep_home:
                shutil.rmtree(home, ignore_errors=True)


def words_while_the_repair_fails(session):
    """Five words chosen (a save is due) while the repair fails: the account's
    dictionary gets none, and the log says the repair failed and why. The
    input context and the words."""
    session.wait_engine_ready()
    ic = session.new_context("failed-repair")
    chosen = learn(ic, CHOSEN_BEFORE)
    st.check_eq(open(session.path(".config", "tavrin", "userdict.bin"), "rb").read(), ACCOUNT_DICT,
                "the account's dictionary after five words chosen")
    log = session.module_log()
    st.check("userFilesRepair | FAILED" in log and "cannot be put on record" in log,
             "the log says the repair failed, and why")
    return ic, chosen


def check_words_in_own_dictionary(session, chosen):
    found = words_in_dictionary(session)
    st.check(all(w in found for w in chosen) and OWN_WORD in found and ACCOUNT_WORD not in found,
             "the user's own dictionary holds the words chosen %s: %s" % (chosen, found))
    st.check(not os.path.exists(session.path(".config", "tavrin", "account-swap.journal")),
             "the swap's record is gone")


@case
def a_failed_repair_tried_again_keeps_the_words_for_the_users_own_dictionary(args):
    """The fault gone, the next try succeeds: the user's files are in use at
    once, the cloud dictionaries as it left them, and the words chosen before
    and after are in the user's own dictionary when fcitx ends."""
    def body(session):
        ic, chosen = words_while_the_repair_fails(session)
        check_offered(ic, ACCOUNT_CELL_KEYS, ACCOUNT_CELL_WORD, True, "the account's cloud word while it fails")
        immutable(session.path(".config", "tavrin", "account-swap.journal"), False)
        st.wait_for(lambda: logged(session, "what a stopped login, logout or install left was finished"),
                    "the repair tried again", timeout=60)
        ic.reset()
        check_own_files_in_use(session, ic)
        chosen += learn(ic, CHOSEN_AFTER)
        session.end_fcitx(signal.SIGTERM, timeout=60)
        check_words_in_own_dictionary(session, chosen)
    through_a_failed_repair(args, body)


# The third try waits 4 s: the fault is gone, and fcitx ended, before it.
THIRD_WAIT = "RepairRetry | the user files' repair is tried again in 4000 ms"


def last_try_at_the_end(args, end):
    """The fault gone just as fcitx ends, long before the next try: the
    repair's last try at the end puts the user's files back, and the words
    chosen go into the user's own dictionary."""
    def body(session):
        ic, chosen = words_while_the_repair_fails(session)
        st.wait_for(lambda: logged(session, THIRD_WAIT), "the third try's wait", timeout=60)
        immutable(session.path(".config", "tavrin", "account-swap.journal"), False)
        end(session)
        check_words_in_own_dictionary(session, chosen)
        st.check(logged(session, "what a stopped login, logout or install left was finished"),
                 "the last try finished the repair")
    through_a_failed_repair(args, body)


@case
def the_last_try_at_sigterm_keeps_the_words(args):
    last_try_at_the_end(args, lambda session: session.end_fcitx(signal.SIGTERM, timeout=60))


@case
def the_last_try_at_fcitx_remote_e_keeps_the_words(args):
    last_try_at_the_end(args, lambda session: session.end_fcitx_remotely(timeout=60))


def main():
    parser = st.arg_parser(gui=False)
    st.add_part_argument(parser)
    args = parser.parse_args()
    k, n = args.part
    tally = st.run_cases(CASES[k - 1::n], lambda fn: fn(args))
    return st.summary(tally.passed, tally.failed, tally.skipped)


if __name__ == "__main__":
    sys.exit(main())
