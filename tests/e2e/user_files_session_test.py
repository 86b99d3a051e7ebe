#!/usr/bin/python3
"""End-to-end test of the user's own files in the real fcitx: a damaged user
dictionary is set aside and everything else loads; the words learned since the
last save reach "userdict.bin" when fcitx is ended with SIGTERM, SIGHUP, or
SIGTERM and SIGHUP at once (a session stopped by the system); a dictionary
another program puts in place (an account restore) is read and never written
over, also within the second of the module's own save, and the words learned
while it is read are kept; a save that failed for want of descriptors is tried
again; phrase changes within one second are all read; a phrase file with a
stray byte serves its phrases and stays; a replacement that could not be
opened (no descriptor free) is read once it can be, never written over; a
dictionary copied in place while words are learned is read whole, never set
aside; a copy of the file with its time kept keeps the words not saved yet;
the words learned behind a link at userdict.bin land at its target, also
where the file system knows no exchange; userdict.bin and the working copy
that an earlier version left readable by others are the user's alone once
saved; a dictionary caught in a save's exchange that stops at any point
before it is done is kept (and named at the next start when it is out of
place), also by the saves of a later fcitx that has the same pid, whose start
names it too; the dictionaries kills of the module's own saves leave beside
do not pile up: the next start removes each one whose every word is in use
and names the others.
Each case runs its own fcitx session. Prints "N passed, N failed".

    /usr/bin/python3 user_files_session_test.py --devtree <build>/fcitx-devtree [--part K/N]
"""
import contextlib
import glob
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
import kestime_fcitx as kf  # noqa: E402
import session_test as st  # noqa: E402
import user_dictionary  # noqa: E402
from session_test import check, check_eq  # noqa: E402

# A custom phrase the user keeps in "usercustom.bin".
PHRASE_ABBR = "zdyx"
PHRASE_TEXT = "塔文短语"
JUNK = b"twenty bytes of junk"
# One-syllable inputs: every candidate covers the whole input, so choosing the
# second commits it and the engine learns it.
LEARN_KEYS = ["shi", "ma", "ta", "li", "yi"]
MORE_KEYS = ["hao", "de", "zai", "wo", "ni"]
# A word another program's dictionary holds: the engine's own first candidate
# for its keys is another one.
THEIR_KEYS = "shijian"
THEIR_WORD = ("事件", "shi'jian", 50)

TESTS = st.Cases()
case = TESTS.case
ARGS = None


def user_file(home, name):
    return os.path.join(home, ".config", "tavrin", name)


def seed(junk_userdict, phrase_tail=b""):
    def write(home):
        st.write_settings(home, "[common]\nenzh=1\ninput_mode=1\npreliminary_word_num=5\n")
        line = "%s=1,%s\n" % (PHRASE_ABBR, PHRASE_TEXT)
        with open(user_file(home, "usercustom.bin"), "wb") as f:
            f.write(b"\xff\xfe" + line.encode("utf-16-le") + phrase_tail)
        if junk_userdict:
            with open(user_file(home, "userdict.bin"), "wb") as f:
                f.write(JUNK)
    return write


def session(junk_userdict=False, phrase_tail=b""):
    return kf.FcitxSession(ARGS.devtree, seed=seed(junk_userdict, phrase_tail), env=st.fcitx_env(ARGS.preload),
                           keep_home=ARGS.keep_home)


@contextlib.contextmanager
def learning():
    """A session ready to learn: the session, an input context and userdict.bin's path."""
    with session() as s:
        s.wait_engine_ready()
        yield s, s.new_context("learn"), user_file(s.home, "userdict.bin")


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


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def put_in_place_within_the_second(path, data):
    """Renames a dictionary over path as an account restore does, its time in
    the same second as the file it replaces (a restore right after a save)."""
    old = os.stat(path).st_mtime_ns
    ns = old - 1 if old % 1000000000 else old + 1
    tmp = path + ".restored"
    with open(tmp, "wb") as f:
        f.write(data)
    os.utime(tmp, ns=(ns, ns))
    os.rename(tmp, path)


def wait_saved(path, what):
    st.wait_for(lambda: os.path.isfile(path), what)


def their_dictionary(extra=0):
    """Another program's dictionary: THEIR_WORD, and `extra` more words so
    that it is read behind the keys."""
    entries = [THEIR_WORD]
    for i in range(extra):
        text = chr(0x4E00 + i % 20000) + chr(0x4E00 + i // 20000) + chr(0x9000 + i % 97)
        entries.append((text, "ba'%s'da" % ("ma", "na", "la", "ta")[i % 4], 1))
    return user_dictionary.userdict_bytes(entries)


def check_their_word_first(session):
    cands = st.offered(session.new_context("theirs"), THEIR_KEYS)
    check(cands and cands[0] == THEIR_WORD[0], "their %s first: %r" % (THEIR_WORD[0], cands))


def saved_then_replaced_within_the_second(session, ic, unsaved_keys=()):
    """Five words learned and saved (and the unsaved ones after them), then
    their dictionary put in place within the second of that save; the file's
    path and their bytes."""
    learn_second_candidates(ic, LEARN_KEYS)
    path = user_file(session.home, "userdict.bin")
    wait_saved(path, "userdict.bin after five learned words")
    learn_second_candidates(ic, unsaved_keys)
    theirs = their_dictionary()
    put_in_place_within_the_second(path, theirs)
    return path, theirs


def check_both_kept_after_sigterm(session, learned, keys):
    """Ends fcitx with SIGTERM and starts it again: their word and the words
    learned are offered first."""
    session.end_fcitx()
    session.restart_fcitx()
    check_their_word_first(session)
    check_learned_first(session, learned, keys)


def skip_without_descriptors_under_sanitizers():
    if ARGS.preload:
        # The undefined-behaviour checker probes memory through a pipe: with
        # no descriptor free it reports every virtual call as invalid.
        raise st.Skip("no free descriptor under the sanitizers")


@contextlib.contextmanager
def no_free_descriptor(session):
    """fcitx has no descriptor free within the block."""
    pid = session.fcitx.pid
    limits = resource.prlimit(pid, resource.RLIMIT_NOFILE)
    resource.prlimit(pid, resource.RLIMIT_NOFILE, (3, limits[1]))
    try:
        yield
    finally:
        resource.prlimit(pid, resource.RLIMIT_NOFILE, limits)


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


def ending_writes_the_words_learned_since_the_last_save(name, signals):
    """fcitx ended by `signals`, sent back to back: a desktop session's end
    (SIGTERM), a closed terminal (SIGHUP), a session stopped by the system
    (SIGTERM and SIGHUP at once), with three words not saved yet."""
    def fn():
        keys = LEARN_KEYS[:3]
        with session() as s:
            s.wait_engine_ready()
            ic = s.new_context("learn")
            learned = learn_second_candidates(ic, keys)
            path = user_file(s.home, "userdict.bin")
            check(not os.path.exists(path), "three words are not saved yet")
            code = s.end_fcitx(signals)
            check(code >= 0, "fcitx ended by its own handler, not by a signal: exit code %s" % code)
            check(os.path.isfile(path), "userdict.bin written when fcitx ended")
            s.restart_fcitx()
            check_learned_first(s, learned, keys)
    fn.__name__ = name + "_writes_the_words_learned_since_the_last_save"
    return case(fn)


ending_writes_the_words_learned_since_the_last_save("sigterm", signal.SIGTERM)
ending_writes_the_words_learned_since_the_last_save("sighup", signal.SIGHUP)
ending_writes_the_words_learned_since_the_last_save("sigterm_then_sighup", (signal.SIGTERM, signal.SIGHUP))

# The other signals fcitx ends on through its own handler (it ignores SIGPIPE,
# SIGALRM, SIGUSR2 and SIGWINCH; the faults are the crash handler's).
OTHER_ENDING_SIGNALS = [signal.SIGINT, signal.SIGQUIT, signal.SIGUSR1, signal.SIGSTKFLT, signal.SIGTTIN,
                        signal.SIGTTOU, signal.SIGURG, signal.SIGXCPU, signal.SIGXFSZ, signal.SIGVTALRM,
                        signal.SIGPROF]


@case
def every_other_signal_fcitx_ends_on_writes_the_word_learned():
    keys = LEARN_KEYS + MORE_KEYS + ["ge"]  # one for each signal
    with session() as s:
        s.wait_engine_ready()
        for key, signo in zip(keys, OTHER_ENDING_SIGNALS):
            learned = learn_second_candidates(s.new_context("learn"), [key])
            code = s.end_fcitx(signo)
            check(code >= 0, "%s: fcitx ended by its own handler: exit code %s" % (signo.name, code))
            s.restart_fcitx()
            cands = st.offered(s.new_context("after"), key)
            check(cands and cands[0] == learned[0], "%s: %s first for %s: %r" % (signo.name, learned[0], key, cands))


@case
def files_an_earlier_version_left_readable_by_others_are_narrowed_at_their_next_save():
    # userdict.bin and the engine's working copy, 0644 from an earlier version.
    def seed_readable(home):
        seed(False)(home)
        os.makedirs(user_file(home, "res"))
        for name, data in (("userdict.bin", their_dictionary()), ("res/orr.cfg", b"")):
            with open(user_file(home, name), "wb") as f:
                f.write(data)
            os.chmod(user_file(home, name), 0o644)

    with kf.FcitxSession(ARGS.devtree, seed=seed_readable, env=st.fcitx_env(ARGS.preload),
                         keep_home=ARGS.keep_home) as s:
        s.wait_engine_ready()
        check_eq(st.mode_of(user_file(s.home, "res/orr.cfg")), "600", "mode of res/orr.cfg after the start")
        path = user_file(s.home, "userdict.bin")
        learned = learn_second_candidates(s.new_context("learn"), LEARN_KEYS)
        st.wait_for(lambda: set(learned) <= set(texts_in(path)), "the five words saved")
        check(THEIR_WORD[0] in texts_in(path), "the old dictionary's word kept: %r" % texts_in(path))
        check_eq(st.mode_of(path), "600", "mode of userdict.bin after its save")


@case
def replacement_just_before_a_fifth_word_is_read_before_its_save():
    with session() as s:
        s.wait_engine_ready()
        ic = s.new_context("learn")
        check(st.offered(ic, THEIR_KEYS)[0] != THEIR_WORD[0], "their word is not the engine's first")
        # Four words after the last save, then their dictionary, then the fifth.
        saved_then_replaced_within_the_second(s, ic, MORE_KEYS[:4])
        learned = learn_second_candidates(ic, MORE_KEYS[4:])
        check_their_word_first(s)
        check_both_kept_after_sigterm(s, learned, MORE_KEYS[4:])


@case
def sigterm_after_a_replacement_within_the_second_of_a_save_keeps_it():
    with session() as s:
        s.wait_engine_ready()
        ic = s.new_context("learn")
        path, theirs = saved_then_replaced_within_the_second(s, ic, MORE_KEYS[:2])
        s.end_fcitx()
        check(read_bytes(path) == theirs, "their dictionary written over at the end")
        s.restart_fcitx()
        check_their_word_first(s)


@case
def words_learned_while_a_large_replacement_is_read_are_kept():
    with session() as s:
        s.wait_engine_ready()
        path = user_file(s.home, "userdict.bin")
        theirs = their_dictionary(extra=30000)
        check(len(theirs) > 512 * 1024, "read behind the keys: %d bytes" % len(theirs))
        with open(path + ".restored", "wb") as f:
            f.write(theirs)
        os.rename(path + ".restored", path)
        # The first commit's reset finds it; the words go on while it is read.
        learned = learn_second_candidates(s.new_context("learn"), LEARN_KEYS)
        check_both_kept_after_sigterm(s, learned, LEARN_KEYS)


@case
def a_save_that_failed_for_want_of_descriptors_is_tried_again():
    skip_without_descriptors_under_sanitizers()
    with learning() as (s, ic, path):
        with no_free_descriptor(s):
            learned = learn_second_candidates(ic, LEARN_KEYS)
            st.wait_for(lambda: "userdict.bin not written" in s.module_log(), "the failed save in the log")
        check(not os.path.exists(path), "nothing written while no descriptor was free")
        time.sleep(1.2)  # the first retry's wait
        ic.reset()
        wait_saved(path, "userdict.bin written at a reset after the descriptors came back")
        s.end_fcitx()
        s.restart_fcitx()
        check_learned_first(s, learned, LEARN_KEYS)


def reset_twice(ic):
    """An input reset, time for what it started to be read, and another that takes it in."""
    ic.reset()
    ic.pump(0.3)
    ic.reset()


def texts_in(path):
    """The words' texts of the user dictionary at path; none while it is missing."""
    if not os.path.exists(path):
        return []
    return user_dictionary.userdict_texts(read_bytes(path)) or []


@case
def a_replacement_that_could_not_be_opened_is_read_once_it_can_be():
    skip_without_descriptors_under_sanitizers()
    with learning() as (s, ic, path):
        learn_second_candidates(ic, LEARN_KEYS)
        wait_saved(path, "userdict.bin after five learned words")
        theirs = their_dictionary()
        with open(path + ".restored", "wb") as f:
            f.write(theirs)
        os.rename(path + ".restored", path)
        reads = s.module_log().count("Load resource path: " + path)
        with no_free_descriptor(s):
            ic.reset()
            st.wait_for(lambda: s.module_log().count("Load resource path: " + path) > reads, "a read at the reset")
            ic.pump(0.3)
        reset_twice(ic)
        learned = learn_second_candidates(ic, MORE_KEYS)
        st.wait_for(lambda: set(learned) <= set(texts_in(path)), "the five words saved")
        check(THEIR_WORD[0] in texts_in(path), "their word kept: %r" % texts_in(path))
        check_their_word_first(s)


@case
def a_dictionary_copied_in_place_while_words_are_learned_is_read_whole():
    with learning() as (s, ic, path):
        learn_second_candidates(ic, LEARN_KEYS)
        wait_saved(path, "userdict.bin after five learned words")
        theirs = their_dictionary(extra=19999)

        def copy_in_place():
            # As cp does over an existing file: truncate, then 64 KB writes.
            with open(path, "r+b") as f:
                f.truncate(0)
                for at in range(0, len(theirs), 64 * 1024):
                    f.write(theirs[at:at + 64 * 1024])
                    f.flush()
                    time.sleep(0.02)

        copier = threading.Thread(target=copy_in_place)
        copier.start()
        while copier.is_alive():
            learn_second_candidates(ic, LEARN_KEYS[:2])
        copier.join()
        learned = learn_second_candidates(ic, MORE_KEYS)
        s.end_fcitx()
        words = set(texts_in(path))
        missing = set(user_dictionary.userdict_texts(theirs)) - words
        check_eq(len(missing), 0, "of the copy's 20,000 words, missing from userdict.bin")
        check(set(learned) <= words, "the words learned after the copy: %r" % learned)
        check_eq(glob.glob(path + ".unreadable-*"), [], "files set aside")


@case
def a_copy_with_its_time_kept_keeps_the_words_not_saved_yet():
    with learning() as (s, ic, path):
        learned = learn_second_candidates(ic, LEARN_KEYS)
        st.wait_for(lambda: set(learned) <= set(texts_in(path)), "five words saved")
        unsaved = learn_second_candidates(ic, MORE_KEYS[:3])
        shutil.copy2(path, path + ".backup")  # a backup tool's copy, its time kept
        os.rename(path + ".backup", path)
        reset_twice(ic)
        unsaved += learn_second_candidates(ic, MORE_KEYS[3:])
        st.wait_for(lambda: set(unsaved) <= set(texts_in(path)), "all five words saved: %r" % unsaved)


@case
def two_phrase_changes_within_one_second_are_both_read():
    with session() as s:
        s.wait_engine_ready()
        path = user_file(s.home, "usercustom.bin")
        ic = s.new_context("phrases")
        for marker in ("一", "二"):
            text = PHRASE_TEXT + marker
            line = "%s=1,%s\n" % (PHRASE_ABBR, text)
            put_in_place_within_the_second(path, b"\xff\xfe" + line.encode("utf-16-le"))
            words = st.offered_after_reset(ic, PHRASE_ABBR, lambda w: text in w)
            check(text in words, "changed phrase %s offered: %r" % (text, words))


@case
def a_phrase_file_with_a_stray_byte_serves_its_phrases_and_stays():
    with session(phrase_tail=b"\x0a") as s:
        s.wait_engine_ready()
        path = user_file(s.home, "usercustom.bin")
        before = read_bytes(path)
        cands = st.offered(s.new_context("phrases"), PHRASE_ABBR)
        check(PHRASE_TEXT in cands, "custom phrase for %s: %r" % (PHRASE_ABBR, cands))
        check_eq(read_bytes(path), before, "the phrase file, left as it was")
        check_eq(glob.glob(path + ".unreadable-*"), [], "phrase files set aside")
        check("its last byte (0x0a) is skipped" in s.module_log(), "the log says what was skipped")


@case
def words_learned_behind_a_link_whose_folder_comes_later_land_at_its_target():
    # A dotfiles manager's link at userdict.bin into a folder not there yet
    # (not mounted): the failed save names where the link points, the words
    # wait and land there with the next save once the folder is; the link stays.
    link_to = os.path.join("dotfiles", "userdict.bin")

    def seed_link(home):
        seed(False)(home)
        os.symlink(link_to, user_file(home, "userdict.bin"))

    with kf.FcitxSession(ARGS.devtree, seed=seed_link, env=st.fcitx_env(ARGS.preload),
                         keep_home=ARGS.keep_home) as s:
        s.wait_engine_ready()
        ic = s.new_context("learn")
        target = user_file(s.home, link_to)
        learned = learn_second_candidates(ic, LEARN_KEYS)
        st.wait_for(lambda: target + ", where the symbolic link points" in s.module_log(),
                    "the failed save naming the link's target")
        os.mkdir(os.path.dirname(target))
        learned += learn_second_candidates(ic, MORE_KEYS + ["ren", "da"])
        s.end_fcitx()
        check(os.path.islink(user_file(s.home, "userdict.bin")), "the link stays")
        missing = set(learned) - set(texts_in(target))
        check_eq(len(missing), 0, "of the %d words learned, missing at the link's target" % len(learned))


def kept_beside(folder):
    """The names of the dictionaries saves kept beside userdict.bin in `folder`."""
    return sorted(n for n in os.listdir(folder) if n.startswith("userdict.bin.replaced."))


def held_exchange_env(mode, held):
    """fcitx's environment with held_exchange.so preloaded in `mode`, its
    markers in the folder `held`."""
    if not ARGS.held_exchange:
        raise st.Skip("no --held-exchange")
    env = st.fcitx_env(ARGS.preload)
    env["LD_PRELOAD"] = ":".join(p for p in (env.get("LD_PRELOAD"), ARGS.held_exchange) if p)
    env.update({"KESTIME_HELD_EXCHANGE": mode, "KESTIME_HELD_EXCHANGE_DIR": held})
    return env


def theirs_renamed_in_at_a_held_exchange(s, held):
    """Words learned until a save is held at its exchange (held_exchange.so's
    markers in `held`), another program's dictionary renamed onto
    userdict.bin then, and the save let go on; the words and their bytes."""
    path = user_file(s.home, "userdict.bin")
    learned = learn_second_candidates(s.new_context("learn"), LEARN_KEYS)
    st.wait_for(lambda: os.path.exists(os.path.join(held, "waiting")), "the save held at its exchange")
    theirs = their_dictionary()
    with open(path + ".restored", "wb") as f:
        f.write(theirs)
    os.rename(path + ".restored", path)
    open(os.path.join(held, "go"), "w").close()
    return learned, theirs


def caught_in_the_exchange(stop):
    """Another program renames its dictionary onto userdict.bin just as a save
    exchanges its file in, and the save stops before it is done (`stop`:
    "kill-before", "kill" or "kill-put-back", fcitx killed before the
    exchange, after it or after the put-back; "fail", the put-back fails, then
    fcitx ends). No file is lost: their dictionary is in place or kept beside,
    also through the next start's saves; the words learned are in place or in
    the save's file kept beside; and that start's log names each file kept
    and says why. A failed put-back's log says what was written and where
    theirs is."""
    ours = user_dictionary.userdict_bytes([("我们", "wo'men", 2)])

    def seed_ours(home):
        seed(False)(home)
        with open(user_file(home, "userdict.bin"), "wb") as f:
            f.write(ours)

    with tempfile.TemporaryDirectory(prefix="kestime-held-") as held:
        with kf.FcitxSession(ARGS.devtree, seed=seed_ours, env=held_exchange_env(stop, held),
                             keep_home=ARGS.keep_home) as s:
            s.wait_engine_ready()
            path = user_file(s.home, "userdict.bin")
            learned, theirs = theirs_renamed_in_at_a_held_exchange(s, held)
            if stop == "fail":
                st.wait_for(lambda: "could not be put back" in s.module_log(), "the failed put-back")
                s.end_fcitx()
            else:
                st.wait_for(lambda: os.path.exists(os.path.join(held, "stopped")), "the stop point")
                s.end_fcitx(signal.SIGKILL)
            folder = os.path.dirname(path)

            def holding(data):
                return [n for n in sorted(os.listdir(folder))
                        if os.path.isfile(os.path.join(folder, n)) and read_bytes(os.path.join(folder, n)) == data]

            kept = holding(theirs)
            check_eq(len(kept), 1, "files holding their dictionary after the stop")
            beside = kept_beside(folder)
            check(kept[0] in beside + ["userdict.bin"], "their dictionary in place or under the exchange's name")
            check(any(set(learned) <= set(texts_in(os.path.join(folder, n))) for n in beside + ["userdict.bin"]),
                  "the saved words in place or beside: %r" % beside)
            if stop == "fail":
                log = s.module_log()
                check("is kept as %s" % os.path.join(folder, kept[0]) in log and "not written" not in log,
                      "the failed put-back's log says where theirs is, and that ours was written:\n%s" % log[-3000:])
            s.extra_env = st.fcitx_env(ARGS.preload)
            log_before = len(s.module_log())
            s.restart_fcitx()
            told = s.module_log()[log_before:]
            for name in beside:
                check(told.count("%s was taken out of %s's place" % (os.path.join(folder, name), path)) == 1
                      and "so it is kept" in told, "the next start names %s once and why it is kept:\n%s"
                      % (name, told[-3000:]))
            more = learn_second_candidates(s.new_context("again"), MORE_KEYS)
            st.wait_for(lambda: set(more) <= set(texts_in(path)), "a save at the next start")
            s.end_fcitx()
            if kept[0] != "userdict.bin":
                check_eq(holding(theirs), kept, "files holding their dictionary after the next start's saves")
            else:
                check(THEIR_WORD[0] in texts_in(path), "their dictionary read and saved on at the next start")


@case
def a_dictionary_caught_in_a_save_killed_before_its_exchange_is_kept():
    caught_in_the_exchange("kill-before")


@case
def a_dictionary_caught_in_a_save_killed_at_its_exchange_is_kept_and_named():
    caught_in_the_exchange("kill")


@case
def a_dictionary_caught_in_a_save_killed_after_its_put_back_is_kept():
    caught_in_the_exchange("kill-put-back")


@case
def a_dictionary_caught_in_a_save_whose_put_back_fails_is_kept_and_named():
    caught_in_the_exchange("fail")


def check_judged_at_the_start(told, name, path, removed):
    """The start whose log is `told` removed the file kept beside as `name`
    and said why, or (not `removed`) kept it and named it once."""
    if removed:
        check(told.count("%s, kept beside by a save that was stopped, is removed: each of its" % name) == 1
              and not os.path.exists(name), "the start removes %s and says why:\n%s" % (name, told[-3000:]))
    else:
        check(told.count("%s was taken out of %s's place" % (name, path)) == 1
              and "words not in the dictionary in use" in told and os.path.exists(name),
              "the start keeps %s and names it once:\n%s" % (name, told[-3000:]))


def our_own_saves_stopped(stop, keys, removed):
    """fcitx killed inside the module's own save of its dictionary (`stop` as
    for caught_in_the_exchange), no other program's caught, once for each
    input list of `keys`, each time after learning its words. A dictionary
    kept beside whose every word is in the one the next start loads (the one
    a kill at the exchange replaced) holds nothing to lose: that start
    removes it and says why, so they do not pile up. One holding words not in
    use (the save's own file, killed before its exchange) stays and is named.
    Every word learned is in place or beside."""
    def seed_ours(home):
        seed(False)(home)
        with open(user_file(home, "userdict.bin"), "wb") as f:
            f.write(user_dictionary.userdict_bytes([("我们", "wo'men", 2)]))

    with tempfile.TemporaryDirectory(prefix="kestime-held-") as held:
        with kf.FcitxSession(ARGS.devtree, seed=seed_ours, env=held_exchange_env(stop, held),
                             keep_home=ARGS.keep_home) as s:
            s.wait_engine_ready()
            path = user_file(s.home, "userdict.bin")
            folder = os.path.dirname(path)
            learned = set()
            kept = []
            for n, inputs in enumerate(keys + [None]):
                if n > 0:
                    for marker in os.listdir(held):
                        os.unlink(os.path.join(held, marker))
                    s.extra_env = held_exchange_env(stop, held) if inputs else st.fcitx_env(ARGS.preload)
                    log_before = len(s.module_log())
                    s.restart_fcitx()
                    told = s.module_log()[log_before:]
                    for name in kept:
                        check_judged_at_the_start(told, os.path.join(folder, name), path, removed)
                    check_eq(kept_beside(folder), [] if removed else kept, "kept beside once the start is done")
                if not inputs:
                    break
                learned |= set(learn_second_candidates(s.new_context("learn%d" % n), inputs))
                st.wait_for(lambda: os.path.exists(os.path.join(held, "waiting")), "the save held at its exchange")
                open(os.path.join(held, "go"), "w").close()
                st.wait_for(lambda: os.path.exists(os.path.join(held, "stopped")), "the stop point")
                s.end_fcitx(signal.SIGKILL)
                kept = kept_beside(folder)
                check_eq(len(kept), 1, "dictionaries kept beside after the kill")
            s.end_fcitx()
            saved = set(texts_in(path))
            for name in kept_beside(folder):
                saved |= set(texts_in(os.path.join(folder, name)))
            check(learned <= saved, "every word learned in place or beside: %r of %r" % (saved, learned))


@case
def the_dictionaries_our_own_saves_killed_at_the_exchange_replaced_do_not_pile_up():
    our_own_saves_stopped("kill", [LEARN_KEYS, MORE_KEYS, LEARN_KEYS], True)


@case
def our_own_save_killed_before_its_exchange_is_kept_beside_and_named():
    our_own_saves_stopped("kill-before", [LEARN_KEYS], False)


# fcitx as the second process of a pid namespace of its own: each start gets the
# same pid, as fcitx may after a restart of the machine.
SAME_PID_FCITX = ["unshare", "--pid", "--fork", "--kill-child", "sh", "-c", "fcitx -D; :"]


@case
def a_dictionary_a_killed_save_kept_beside_outlives_a_later_fcitx_of_the_same_pid():
    # A save killed at its exchange keeps another program's dictionary beside
    # under a name made of its pid and counts; a later fcitx of the same pid
    # makes the same names in the same order, and its save must take another.
    # Its start names the file kept, as a start of another pid does.
    if subprocess.call(SAME_PID_FCITX[:4] + ["true"], stderr=subprocess.DEVNULL) != 0:
        raise st.Skip("no pid namespace for fcitx")
    with tempfile.TemporaryDirectory(prefix="kestime-held-") as held:
        with kf.FcitxSession(ARGS.devtree, seed=seed(False), env=held_exchange_env("kill", held),
                             keep_home=ARGS.keep_home) as s:
            s.fcitx_argv = SAME_PID_FCITX
            s.end_fcitx()
            s.restart_fcitx()
            path = user_file(s.home, "userdict.bin")
            theirs = theirs_renamed_in_at_a_held_exchange(s, held)[1]
            st.wait_for(lambda: os.path.exists(os.path.join(held, "stopped")), "the stop point")
            s.end_fcitx(signal.SIGKILL)
            st.wait_for(lambda: not s.bus.name_has_owner(s.service), "the killed fcitx off the bus")
            folder = os.path.dirname(path)
            kept = kept_beside(folder)
            check_eq(len(kept), 1, "files kept beside by the killed save")
            s.extra_env = st.fcitx_env(ARGS.preload)
            log_before = len(s.module_log())
            s.restart_fcitx()
            more = learn_second_candidates(s.new_context("again"), LEARN_KEYS)
            st.wait_for(lambda: set(more) <= set(texts_in(path)), "the later fcitx's save")
            s.end_fcitx(signal.SIGKILL)
            check(read_bytes(os.path.join(folder, kept[0])) == theirs, "their dictionary kept beside")
            told = s.module_log()[log_before:]
            check("%s is there, left by a save that was stopped: kept" % os.path.join(folder, kept[0])
                  in told, "the later fcitx's save made the name the killed one had")
            named = "%s was taken out of %s's place" % (os.path.join(folder, kept[0]), path)
            check(told.count(named) == 1 and "so it is kept" in told,
                  "the later fcitx's start names %s once and why it is kept:\n%s" % (kept[0], told[-3000:]))


@case
def without_an_exchange_words_land_through_a_link_and_a_replacement_is_read():
    # Where the file system knows no exchange: the words land at the file a
    # link at userdict.bin points to, and the link stays; another program's
    # dictionary put in place is read, never written over.
    def seed_link(home):
        seed(False)(home)
        os.symlink("real.bin", user_file(home, "userdict.bin"))

    with tempfile.TemporaryDirectory(prefix="kestime-held-") as held:
        with kf.FcitxSession(ARGS.devtree, seed=seed_link, env=held_exchange_env("refuse", held),
                             keep_home=ARGS.keep_home) as s:
            s.wait_engine_ready()
            ic = s.new_context("learn")
            target = user_file(s.home, "real.bin")
            learned = learn_second_candidates(ic, LEARN_KEYS)
            st.wait_for(lambda: set(learned) <= set(texts_in(target)), "the words saved at the link's target")
            theirs = their_dictionary()
            put_in_place_within_the_second(target, theirs)
            more = learn_second_candidates(ic, MORE_KEYS)
            s.end_fcitx()
            check(os.path.islink(user_file(s.home, "userdict.bin")), "the link stays")
            saved = set(texts_in(target))
            check(THEIR_WORD[0] in saved and set(more) <= saved,
                  "their dictionary read, and the words learned since saved with it: %r" % sorted(saved))


def main():
    global ARGS
    parser = st.arg_parser(gui=False)
    st.add_part_argument(parser)
    parser.add_argument("--held-exchange", default="", help="held_exchange.so, preloaded into fcitx")
    ARGS = parser.parse_args()
    return st.run_case_list(TESTS, ARGS.part)


if __name__ == "__main__":
    sys.exit(main())
