#!/usr/bin/python3
"""The words learned while an account is logged in stay the account's, in the
real fcitx with the module: a user without a "userdict.bin" of their own logs
in with the real prefcenter against the fake online service, chooses words
(the module learns them into the account's session, some saved, some only
in its memory), logs out, and chooses five words more. Cases:
- no-account-dictionary: the account has no dictionary, and the session's
  words never reached a file;
- held: the logout is held just before it takes the account's dictionary out
  of use, while the module saves the session's words into it;
- killed: the same, then the program is killed there and a new start
  finishes the logout;
- full-disk: ~/.config/tavrin is a small tmpfs (needs root to mount), filled
  to the last byte while the logout is held there: the module's saves of the
  session's words fail meanwhile, the logout goes on on the full disk, and
  the room comes back before the five words.
- earlier-stamped: a logout of an earlier version was stopped after it put
  stamps of the account's copies on record and forgot the account, before it
  removed them; the module saves the session's words over the dictionary's
  copy meanwhile, and a new start finishes the logout;
- earlier-unstamped: the same where the earlier version could not put its
  stamps on record (a full disk): it showed the logout done with the
  account's copies in use, and the module saves into the dictionary's copy
  the words chosen after it.
The words the module saved over the copy after an earlier version's logout
are kept, out of use, in "userdict.bin.unmatched.<date>".
After fcitx ends (the module writes what it has not saved yet), no word of the
account or of its session is in the user's "userdict.bin" and the five words
chosen after the logout are; a new start of prefcenter finds nobody logged in
and leaves the file as it was. Each case runs its own fcitx session. Prints
"N passed, N failed".

    /usr/bin/python3 session_words_session_test.py --devtree <build>/fcitx-devtree
        --prefcenter <build>/prefcenter/prefcenter --fake-nimbo-dir <src>/tests/fake_nimbo
        --fake-nimbo-proto <build>/tests/fake_nimbo/pyproto --rename-stop <libkestime_rename_stop.so>
        --out-dir <build>/tests/e2e/prefcenter [--preload <sanitizer runtimes>] [--nss-wrapper <lib>]
"""
import contextlib
import hashlib
import os
import re
import signal
import sys

import account_session as acc
import session_test as st
import user_dictionary

SETTINGS = "[common]\nenzh=1\ninput_mode=1\npreliminary_word_num=5\n"
# One-syllable inputs: the second candidate covers the whole input, so
# choosing it commits a word the engine learns; each list its own syllables.
SESSION_KEYS = ["shi", "ma", "ta", "li", "yi"]
UNSAVED_KEYS = ["ke", "le"]
HELD_KEYS = ["ren", "men", "ge"]
LATER_KEYS = ["hao", "de", "zai", "wo", "ni"]
ACCOUNT_WORD = "账号词"  # the account's dictionary (acc.ACCOUNT_DICT)

# name, whether the account has a dictionary, the session's saved words, how
# the logout goes: None (straight through), "held", "killed" or "full" (stopped
# just before the account's dictionary goes to its drop name), "earlier-stamped"
# or "earlier-unstamped".
CASES = [
    ("no-account-dictionary", False, [], None),
    ("held", True, SESSION_KEYS, "held"),
    ("killed", True, SESSION_KEYS, "killed"),
    ("full-disk", True, SESSION_KEYS, "full"),
    ("earlier-stamped", True, SESSION_KEYS, "earlier-stamped"),
    ("earlier-unstamped", True, SESSION_KEYS, "earlier-unstamped"),
]
# The account keys a logout empties in "nimbo.ini".
ACCOUNT_KEYS = re.compile(r"^(uid|userId|nickname|username|email|gender)=.*$", re.M)


def learn(ic, keys, check, name):
    """Chooses the second candidate of each input; the words chosen."""
    words = []
    for k in keys:
        ic.type(k)
        cands = list(ic.candidates)
        if len(cands) < 2:
            check("%s: two candidates for %s" % (name, k), False, cands)
            return words
        ic.key(ord("2"))
        words.append(ic.take_commits())
    ic.reset()
    return words


def words_in_file(session):
    data = acc.user_file(session, "userdict.bin")
    return None if data is None else user_dictionary.userdict_texts(data)


def holds(session, words):
    found = words_in_file(session) or []
    return all(w in found for w in words)


def stopped(pid):
    with open("/proc/%d/stat" % pid) as f:
        return f.read().rsplit(")", 1)[1].split()[0] == "T"


def account_items(with_dictionary):
    items = [{"type": "4", "content": "ACCOUNT custom"}, {"type": "18", "content": SETTINGS}]
    if with_dictionary:
        items.insert(0, {"type": "2", "content_hex": acc.ACCOUNT_DICT.hex()})
    return [{"items": items}]


def log_in_and_learn(session, args, fake, ic, case, check):
    """Logs in and chooses the session's words; those the session learned."""
    name, _, saved_keys, _ = case
    program, _, dialog = acc.start_prefcenter(session, args.prefcenter, fake)
    check("%s: logged in" % name, acc.log_in(session, program, dialog, acc.PHONE, acc.PASSWORD),
          program.output()[-2000:])
    program.stop()
    ic.reset()  # the module reads the account's dictionary
    learned = learn(ic, saved_keys, check, name)
    if learned:
        st.wait_for(lambda: holds(session, learned), "%s: the session's words saved" % name)
    return learned + learn(ic, UNSAVED_KEYS, check, name)


def stamp(session, name):
    """An account's copy as the earlier version stamped it: "<size>:<SHA-256>"."""
    data = acc.user_file(session, name)
    return "%d:%s" % (len(data), hashlib.sha256(data).hexdigest())


def earlier_logout(session, args, fake, ic, check, stop):
    """The state an earlier version's logout left when stopped between its
    stamps and the removal, or when its stamps could not be written, the
    module saving meanwhile; then a new start. The words the module learned
    meanwhile."""
    record = acc.user_file(session, "account-swap.journal").decode()
    stamped = stop == "earlier-stamped"
    stamps = "".join("copy.%s=%s\n" % (n, stamp(session, n)) for n in ("usercustom.bin", "userdict.bin") if stamped)
    with open(session.path(".config", "tavrin", "account-swap.journal"), "w") as f:
        f.write(record.replace("stage=in\n", "stage=logout\n" + stamps))
    nimbo = session.path(".config", "tavrin", "nimbo.ini")
    with open(nimbo, encoding="utf-8") as f:
        forgotten = ACCOUNT_KEYS.sub(r"\1=", f.read())
    with open(nimbo, "w", encoding="utf-8") as f:
        f.write(forgotten)
    learned = learn(ic, HELD_KEYS, check, stop)
    st.wait_for(lambda: holds(session, learned), "%s: the words saved over the copy" % stop)
    program = session.launch([args.prefcenter], env=fake.env())
    program.window()  # shown once the start has finished the logout
    program.stop()
    return learned


def log_out(session, args, fake, ic, case, check):
    """Confirms the logout (held or killed where the case says); the words
    the module learned meanwhile."""
    name, _, _, stop = case
    if stop and stop.startswith("earlier"):
        return earlier_logout(session, args, fake, ic, check, stop)
    env = dict(fake.env(), KESTIME_STOP_AT_RENAME="userdict.bin" if stop else "")
    preload = ":".join(p for p in (args.preload, args.rename_stop) if p)
    program = session.launch([args.prefcenter, "login"], env=env, preload=preload)
    program.window()
    # Logged in, "login" opens the logout confirmation.
    sure = acc.need_window(session, program, acc.SURE_SIZE, "logout confirmation")
    since = program.mark()
    session.click(sure, *acc.SURE_LEFT)
    learned = []
    if stop:
        st.wait_for(lambda: stopped(program.pid), "%s: the logout held before the drop" % name)
        if stop == "full":
            st.fill_config_folder(session.home)
        # The module saves the session (words 8 to 10 since its start); on a
        # full disk the save fails and the words stay in its memory.
        learned = learn(ic, HELD_KEYS, check, name)
        if stop == "full":
            check("%s: the module's save fails on the full disk" % name,
                  module_log_says(session, "No space left on device"), session.module_log()[-2000:])
        else:
            st.wait_for(lambda: holds(session, learned), "%s: the held words saved" % name)
        os.kill(program.pid, signal.SIGKILL if stop == "killed" else signal.SIGCONT)
    if stop == "killed":
        program.wait(30)
        program = session.launch([args.prefcenter], env=fake.env())
        program.window()  # shown once the start has finished the logout
    else:
        check("%s: logged out" % name, acc.wait_output(program, "account page logged out", since=since),
              program.output()[-2000:])
    program.stop()
    if stop == "full":
        st.free_config_folder(session.home)
    return learned


def module_log_says(session, text):
    """True once the module's log holds text."""
    try:
        st.wait_for(lambda: text in session.module_log(), "the module's log to say %r" % text)
        return True
    except st.Failure:
        return False


def kept_aside(session, words):
    """True when a "userdict.bin.unmatched.<date>" holds the words."""
    for name in os.listdir(session.path(".config", "tavrin")):
        if name.startswith("userdict.bin.unmatched."):
            data = acc.user_file(session, name)
            if all(w in user_dictionary.userdict_texts(data) for w in words):
                return True
    return False


def nobody_logged_in(session):
    nimbo = (acc.user_file(session, "nimbo.ini") or b"").decode("utf-8", "replace")
    return not re.search(r"^(userId|nickname)=.", nimbo, re.M) and acc.user_file(
        session, "account-swap.journal") is None


def run_case(args, fake, case, check):
    name, with_dictionary, _, _ = case
    if case[3] == "full" and os.geteuid() != 0:
        print("SKIP %s: mounting a tmpfs needs root" % name, flush=True)
        return
    acc.seed_account(fake, acc.PHONE, acc.PASSWORD, acc.NICK, account_items(with_dictionary))
    def seed(home):
        st.write_settings(home, SETTINGS)
    # The full-disk case fills the folder's own small file system.
    folder = st.config_folder_on_tmpfs(seed) if case[3] == "full" else contextlib.nullcontext(seed)
    with folder as seed, st.gui_session(args, seed=seed) as session:
        session.wait_engine_ready()
        ic = session.new_context("editor")
        session_words = log_in_and_learn(session, args, fake, ic, case, check)
        held = log_out(session, args, fake, ic, case, check)
        session_words += held
        if case[3] and case[3].startswith("earlier"):
            check("%s: the words saved over the copy are kept out of use" % name, kept_aside(session, held),
                  sorted(os.listdir(session.path(".config", "tavrin"))))
        check("%s: logged out, nothing of the swap left" % name, nobody_logged_in(session),
              sorted(os.listdir(session.path(".config", "tavrin"))))
        later = learn(ic, LATER_KEYS, check, name)
        session.end_fcitx()  # writes the words not saved yet
        found = words_in_file(session)
        kept = [w for w in session_words + [ACCOUNT_WORD] if found and w in found]
        check("%s: no word of the account's session in the user's dictionary" % name, found is not None and not kept,
              (kept, found))
        check("%s: the words chosen after the logout are kept" % name,
              found is not None and len(later) == 5 and all(w in found for w in later), (later, found))
        program = session.launch([args.prefcenter], env=fake.env())
        program.window()
        program.stop()
        check("%s: the next start finds nobody logged in" % name, nobody_logged_in(session))
        check("%s: the next start leaves the dictionary as it was" % name, words_in_file(session) == found,
              words_in_file(session))


def main():
    parser = st.arg_parser()
    acc.add_fake_arguments(parser)
    parser.add_argument("--rename-stop", required=True, help="the preloaded rename hook")
    args = parser.parse_args()

    def cases(fake, check):
        for case in CASES:
            run_case(args, fake, case, check)

    return acc.run_fake(args, cases)


if __name__ == "__main__":
    sys.exit(main())
