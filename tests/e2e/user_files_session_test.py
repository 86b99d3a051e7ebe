#!/usr/bin/python3
"""End-to-end test of the user's own files in the real fcitx: a damaged user
dictionary is set aside and everything else loads; the words learned since the
last save reach "userdict.bin" when fcitx is ended with SIGTERM. Each case runs
its own fcitx session. Prints "N passed, N failed".

    /usr/bin/python3 user_files_session_test.py --devtree <build>/fcitx-devtree
"""
import glob
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
import kestime_fcitx as kf  # noqa: E402
import session_test as st  # noqa: E402
from session_test import check, check_eq  # noqa: E402

# A custom phrase the user keeps in "usercustom.bin".
PHRASE_ABBR = "zdyx"
PHRASE_TEXT = "塔文短语"
JUNK = b"twenty bytes of junk"
# One-syllable inputs: every candidate covers the whole input, so choosing the
# second commits it and the engine learns it.
LEARN_KEYS = ["shi", "ma", "ta", "li", "yi"]

TESTS = st.Cases()
case = TESTS.case
ARGS = None


def user_file(home, name):
    return os.path.join(home, ".config", "tavrin", name)


def seed(junk_userdict):
    def write(home):
        st.write_settings(home, "[common]\nenzh=1\ninput_mode=1\npreliminary_word_num=5\n")
        line = "%s=1,%s\n" % (PHRASE_ABBR, PHRASE_TEXT)
        with open(user_file(home, "usercustom.bin"), "wb") as f:
            f.write(b"\xff\xfe" + line.encode("utf-16-le"))
        if junk_userdict:
            with open(user_file(home, "userdict.bin"), "wb") as f:
                f.write(JUNK)
    return write


def session(junk_userdict=False):
    return kf.FcitxSession(ARGS.devtree, seed=seed(junk_userdict), env=st.fcitx_env(ARGS.preload),
                           keep_home=ARGS.keep_home)


def learn_second_candidates(ic, keys):
    """Chooses the second candidate of each input; the words chosen."""
    learned = []
    for k in keys:
        ic.type(k)
        cands = list(ic.candidates)
        check(len(cands) >= 2, "two candidates for %s: %r" % (k, cands))
        ic.key(ord("2"))
        check_eq(ic.take_commits(), cands[1], "committed for %s" % k)
        learned.append(cands[1])
    ic.reset()
    return learned


def check_learned_first(session, learned, keys):
    ic = session.new_context("after")
    for k, word in zip(keys, learned):
        cands = st.offered(ic, k)
        check(cands and cands[0] == word, "learned %s first for %s: %r" % (word, k, cands))


# ---------------------------------------------------------------------------
@case
def damaged_userdict_is_set_aside_and_the_rest_loads():
    with session(junk_userdict=True) as s:
        s.wait_engine_ready()
        log = s.module_log()
        check("e.LoadResource   ret:0" in log, "resources loaded:\n%s" % log[-2000:])
        kept = glob.glob(user_file(s.home, "userdict.bin.unreadable-*"))
        check_eq(len(kept), 1, "copies of the damaged file")
        with open(kept[0], "rb") as f:
            check_eq(f.read(), JUNK, "the damaged file's bytes, kept")
        check(os.path.basename(kept[0]) in log, "the log names the copy")

        ic = s.new_context("damaged")
        cands = st.offered(ic, PHRASE_ABBR)
        check(PHRASE_TEXT in cands, "custom phrase for %s: %r" % (PHRASE_ABBR, cands))
        learned = learn_second_candidates(ic, LEARN_KEYS)
        path = user_file(s.home, "userdict.bin")
        st.wait_for(lambda: os.path.isfile(path), "a new userdict.bin after five learned words")
        with open(path, "rb") as f:
            check_eq(f.read(4), b"ORUD", "the new dictionary's magic")
        check_learned_first(s, learned, LEARN_KEYS)
        check(s.fcitx.poll() is None, "fcitx still running")


@case
def sigterm_writes_the_words_learned_since_the_last_save():
    keys = LEARN_KEYS[:3]
    with session() as s:
        s.wait_engine_ready()
        ic = s.new_context("learn")
        learned = learn_second_candidates(ic, keys)
        path = user_file(s.home, "userdict.bin")
        check(not os.path.exists(path), "three words are not saved yet")
        s.end_fcitx()
        check(os.path.isfile(path), "userdict.bin written when fcitx ended")
        s.restart_fcitx()
        check_learned_first(s, learned, keys)


def main():
    global ARGS
    parser = st.arg_parser(gui=False)
    ARGS = parser.parse_args()
    try:
        tally = st.run_cases(TESTS, lambda fn: fn())
        passed, failed = tally.passed, tally.failed
    except kf.SessionError as exc:
        st.session_failed(exc)
        passed, failed = 0, 1
    return st.summary(passed, failed)


if __name__ == "__main__":
    sys.exit(main())
