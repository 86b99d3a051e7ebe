#!/usr/bin/python3
"""A desktop session that ends inside a login, a logout or a cloud dictionary
install of the real prefcenter (stopped there by a preloaded rename hook, then
ended as the system ends a session: the program killed or sent SIGTERM and
SIGHUP, fcitx sent SIGTERM and SIGHUP), and a new session whose module starts
before anyone opens prefcenter. Each case runs its own fcitx session against
the fake online service:
- login-aside: the login stopped once the user's files are set aside, before
  the account's copies come;
- login-copies: the login stopped with the account's dictionary in place;
- login-before-aside: the login stopped once its files are in place, as the
  program was to set aside the user's cloud dictionary, which the account
  does not list;
- logout-forgotten: the logout stopped once the account is forgotten, before
  any file is back (the account's cloud dictionary fetched, the user's set
  aside by the login);
- logout-ended: the same, the program ended by SIGTERM and SIGHUP;
- install-unrecorded: the install of the typeable cloud dictionary stopped as
  the settings were to record it;
- install-recorded: the same, stopped once the settings recorded it.
The new module finishes what was begun: nobody is logged in, the module
offers the user's words and dictionaries and never the account's, and the
dictionary folder holds what the settings list (the install recorded and
loaded, or gone), with nothing left staged. Seven words chosen then are in
the user's dictionary once fcitx ended and prefcenter started, which finds
nothing left to finish. After login-before-aside the account stays logged
in, the module does not offer the user's cloud dictionary, the page lists
the account's, and the logout brings the user's dictionary back byte for
byte. The dictionary page after each install case and login-before-aside is
kept as stopped_<case>.png in the out folder. Prints "N passed, N failed".

    /usr/bin/python3 stopped_swap_session_test.py --devtree <build>/fcitx-devtree
        --prefcenter <build>/prefcenter/prefcenter --fake-nimbo-dir <src>/tests/fake_nimbo
        --fake-nimbo-proto <build>/tests/fake_nimbo/pyproto --rename-stop <libkestime_rename_stop.so>
        --out-dir <build>/tests/e2e/prefcenter [--click-targets <cell-click-targets.txt>] [--part K/N]
        [--preload <sanitizer runtimes>] [--nss-wrapper <lib>]
"""
import configparser
import os
import re
import signal
import sys

import account_session as acc
import cell_session_test as cell
import session_test as st
import session_words_session_test as sw
import user_dictionary

TYPING = "[common]\nenzh=1\ninput_mode=1\npreliminary_word_num=5\n"
# The user's cloud dictionary 9001, whose word the fake's catalogue serves too.
OWN_CELL_WORD, OWN_CELL_KEYS = "塔文秘词", "tawenmici"
OWN_CELL = ("%s\tta wen mi ci\t1000000\n" % OWN_CELL_WORD).encode()
SETTINGS = TYPING + '[celldict_set]\n9001="1200,own"\n'
# The account's settings list its own cloud dictionary 9004, which the module
# fetches by its id after the login.
ACCOUNT_CELL_WORD, ACCOUNT_CELL_KEYS = "账号云词", "zhanghaoyunci"
ACCOUNT_CELL = ("%s\tzhang hao yun ci\t1000000\n" % ACCOUNT_CELL_WORD).encode()
ACCOUNT_SETTINGS = TYPING + '[celldict_set]\n9004="10,account"\n'
OWN_WORD, OWN_KEYS = "本机词", "benjici"  # acc.LOCAL_DICT
ACCOUNT_WORD, ACCOUNT_KEYS = "账号词", "zhanghaoci"  # acc.ACCOUNT_DICT
CHOSEN_KEYS = ["shi", "ma", "ta", "li", "yi", "ke", "le"]
INSTALLED = "9001"


def folder(session, *name):
    return session.path(".config", "tavrin", *name)


def seed_user(with_cell):
    def seed(home):
        tavrin = os.path.join(home, ".config", "tavrin")
        os.makedirs(os.path.join(tavrin, "celldcits"), exist_ok=True)
        with open(os.path.join(tavrin, "userdict.bin"), "wb") as f:
            f.write(acc.LOCAL_DICT)
        if with_cell:
            with open(os.path.join(tavrin, "celldcits", "9001.bin"), "wb") as f:
                f.write(OWN_CELL)
        st.write_settings(home, SETTINGS if with_cell else TYPING)
    return seed


def listed(session):
    parser = configparser.RawConfigParser()
    parser.optionxform = str
    parser.read(folder(session, "inputmethod.ini"), encoding="utf-8")
    return sorted(parser.options("celldict_set")) if parser.has_section("celldict_set") else []


def in_folder(session):
    names = os.listdir(folder(session, "celldcits")) if os.path.isdir(folder(session, "celldcits")) else []
    return sorted(n[:-len(".bin")] if n.endswith(".bin") else n for n in names)


def logged_out(session):
    nimbo = (acc.user_file(session, "nimbo.ini") or b"").decode("utf-8", "replace")
    return not re.search(r"^(userId|nickname)=.", nimbo, re.M)


def end_as_the_system_does(program, sig):
    """Ends the program held by the hook: SIGKILL, or SIGTERM and SIGHUP as
    a session's end sends them (then it goes on to take them)."""
    if sig == signal.SIGKILL:
        os.kill(program.pid, signal.SIGKILL)
    else:
        os.kill(program.pid, signal.SIGTERM)
        os.kill(program.pid, signal.SIGHUP)
        os.kill(program.pid, signal.SIGCONT)
    program.wait(30)


def new_session(session):
    """fcitx ended as the system ends a session, and started again: the
    module's start comes before any other program's."""
    session.end_fcitx((signal.SIGTERM, signal.SIGHUP))
    session.restart_fcitx()
    ic = session.new_context("editor")
    ic.reset()
    return ic


def check_offered(ic, check, name, keys, word, wanted):
    """Once the word's presence settles as wanted, however the module learns
    of a change (bounded only for one that never comes)."""
    words = st.offered_after_reset(ic, keys, lambda w: (word in w) == wanted, timeout=30)
    check("%s: %s %s" % (name, word, "offered" if wanted else "not offered"), (word in words) == wanted, words)


def staged(session):
    path = folder(session, "celldcits.install")
    return sorted(os.listdir(path)) if os.path.isdir(path) else []


def check_folder_as_listed(session, check, name):
    check("%s: the dictionary folder holds what the settings list" % name, in_folder(session) == listed(session),
          (in_folder(session), listed(session)))
    check("%s: nothing left staged" % name, staged(session) == [], staged(session))


def words_kept_through_prefcenter(session, args, fake, ic, check, name):
    """Seven words chosen, fcitx ended (it writes what it has not saved),
    prefcenter started: the words stay in the user's dictionary."""
    chosen = sw.learn(ic, CHOSEN_KEYS, check, name)
    session.end_fcitx()
    program = session.launch([args.prefcenter], env=fake.env())
    program.window()
    program.stop()
    check("%s: prefcenter found nothing left to finish" % name, "finishInterruptedSwap |" not in program.output(),
          program.output()[-2000:])
    found = sw.words_in_file(session) or []
    check("%s: the seven words chosen in the new session are kept" % name,
          len(chosen) == 7 and all(w in found for w in chosen) and OWN_WORD in found, (chosen, found))
    check("%s: nobody logged in, nothing of the swap left" % name,
          logged_out(session) and acc.user_file(session, "account-swap.journal") is None
          and not any(".bak" in n for n in os.listdir(folder(session))), sorted(os.listdir(folder(session))))
    check_folder_as_listed(session, check, name + ", after prefcenter")


def log_in(session, args, fake, check, name):
    program, _, dialog = acc.start_prefcenter(session, args.prefcenter, fake)
    check("%s: logged in" % name, acc.log_in(session, program, dialog, acc.PHONE, acc.PASSWORD),
          program.output()[-2000:])
    program.stop()
    # The module's fetch of the account's dictionary by its id (fcitx here
    # reaches no service).
    with open(folder(session, "celldcits", "9004.bin"), "wb") as f:
        f.write(ACCOUNT_CELL)


def stop_the_swap(session, args, fake, check, name, operation, stop_at, sig, hook="KESTIME_STOP_AT_RENAME"):
    """Starts the login or logout with the hook armed at `stop_at` (a rename
    from it, or with `hook` KESTIME_STOP_AT_RENAME_TO onto it), waits until it
    holds the program there, and ends the program with `sig`."""
    env = dict(fake.env(), **{hook: stop_at})
    preload = ":".join(p for p in (args.preload, args.rename_stop) if p)
    program = session.launch([args.prefcenter, "login"], env=env, preload=preload)
    program.window()
    if operation == "login":
        dialog = acc.need_window(session, program, acc.LOGIN_SIZE, "login dialog")
        acc.type_into(session, dialog, acc.LOGIN_PHONE, acc.PHONE)
        acc.type_into(session, dialog, acc.LOGIN_PASSWORD, acc.PASSWORD)
        session.click(dialog, *acc.LOGIN_BUTTON)
    else:
        sure = acc.need_window(session, program, acc.SURE_SIZE, "logout confirmation")
        session.click(sure, *acc.SURE_LEFT)
    st.wait_for(lambda: sw.stopped(program.pid),
                "%s: the %s held before renaming %s" % (name, operation, stop_at), timeout=60)
    end_as_the_system_does(program, sig)


def swap_case(args, fake, check, name, operation, stop_at, sig):
    acc.seed_account(fake, acc.PHONE, acc.PASSWORD, acc.NICK, acc.account_copies(ACCOUNT_SETTINGS))
    with st.gui_session(args, seed=seed_user(True)) as session:
        session.wait_engine_ready()
        if operation == "logout":
            log_in(session, args, fake, check, name)
        stop_the_swap(session, args, fake, check, name, operation, stop_at, sig)
        ic = new_session(session)
        check("%s: the module's start finished the swap" % name, "finishInterruptedSwap" in session.module_log(),
              session.module_log()[-3000:])
        check("%s: nobody logged in" % name, logged_out(session))
        check_offered(ic, check, name, OWN_KEYS, OWN_WORD, True)
        check_offered(ic, check, name, ACCOUNT_KEYS, ACCOUNT_WORD, False)
        check_offered(ic, check, name, OWN_CELL_KEYS, OWN_CELL_WORD, True)
        check_offered(ic, check, name, ACCOUNT_CELL_KEYS, ACCOUNT_CELL_WORD, False)
        check_folder_as_listed(session, check, name)
        words_kept_through_prefcenter(session, args, fake, ic, check, name)


def login_before_aside_case(args, fake, check):
    name = "login-before-aside"
    acc.seed_account(fake, acc.PHONE, acc.PASSWORD, acc.NICK, acc.account_copies(ACCOUNT_SETTINGS))
    with st.gui_session(args, seed=seed_user(True)) as session:
        session.wait_engine_ready()
        stop_the_swap(session, args, fake, check, name, "login", "celldcits/9001.bin", signal.SIGKILL)
        ic = new_session(session)
        check("%s: the account stays logged in" % name, not logged_out(session))
        check_offered(ic, check, name, OWN_CELL_KEYS, OWN_CELL_WORD, False)
        check("%s: no dictionary in the folder the settings do not list" % name,
              set(in_folder(session)) <= set(listed(session)), (in_folder(session), listed(session)))
        check("%s: the settings list the account's dictionary" % name, listed(session) == ["9004"], listed(session))
        page = cell.Settings(session, args.prefcenter, fake, args.click_targets)
        page.scrolled_dictionary_page()
        session.screenshot(os.path.join(args.out_dir, "stopped_%s.png" % name), page.window)
        page.program.stop()
        program = session.launch([args.prefcenter, "login"], env=fake.env())
        program.window()
        sure = acc.need_window(session, program, acc.SURE_SIZE, "logout confirmation")
        session.click(sure, *acc.SURE_LEFT)
        check("%s: logged out" % name, acc.wait_output(program, "account page logged out", timeout=60),
              program.output()[-2000:])
        check("%s: the user's cloud dictionary is back byte for byte" % name,
              acc.user_file(session, "celldcits", "9001.bin") == OWN_CELL)
        # The program tells the module of it (ended, it may not have yet).
        check_offered(ic, check, name + ", logged out", OWN_CELL_KEYS, OWN_CELL_WORD, True)
        program.stop()
        check_folder_as_listed(session, check, name + ", logged out")


def install_case(args, fake, check, name, hook, recorded):
    with st.gui_session(args, seed=seed_user(False)) as session:
        session.wait_engine_ready()
        # A first start writes the settings' defaults: the install's record is
        # then the one write of the settings after the click.
        first = session.launch([args.prefcenter], env=fake.env())
        first.window()
        first.stop()
        preload = ":".join(p for p in (args.preload, args.rename_stop) if p)
        app = cell.Settings(session, args.prefcenter, fake, args.click_targets, env=hook, preload=preload)
        browser = app.open_browser()
        session.click(browser, *app.targets["cellDownload"])
        st.wait_for(lambda: sw.stopped(app.program.pid), "%s: the install held at %s" % (name, hook), timeout=60)
        end_as_the_system_does(app.program, signal.SIGKILL)
        ic = new_session(session)
        check("%s: the module's start finished the install" % name,
              "CellInstall::finishStopped" in session.module_log(), session.module_log()[-3000:])
        check("%s: the dictionary %s" % (name, "recorded" if recorded else "not recorded"),
              listed(session) == ([INSTALLED] if recorded else []), listed(session))
        check_folder_as_listed(session, check, name)
        check_offered(ic, check, name, OWN_CELL_KEYS, OWN_CELL_WORD, recorded)
        # The dictionary page as the user sees it then: the install listed, or none.
        page = cell.Settings(session, args.prefcenter, fake, args.click_targets)
        page.scrolled_dictionary_page()
        session.screenshot(os.path.join(args.out_dir, "stopped_%s.png" % name), page.window)
        page.program.stop()
        words_kept_through_prefcenter(session, args, fake, ic, check, name)


CASES = [
    ("login-aside", lambda a, f, c: swap_case(a, f, c, "login-aside", "login", "userdict.bin.tmp.", signal.SIGKILL)),
    ("login-copies", lambda a, f, c: swap_case(a, f, c, "login-copies", "login", "usercustom.bin.tmp.",
                                               signal.SIGKILL)),
    # Held as the settings program was to set the user's dictionary aside.
    ("login-before-aside", login_before_aside_case),
    ("logout-forgotten", lambda a, f, c: swap_case(a, f, c, "logout-forgotten", "logout", "userdict.bin.bak",
                                                   signal.SIGKILL)),
    ("logout-ended", lambda a, f, c: swap_case(a, f, c, "logout-ended", "logout", "userdict.bin.bak",
                                               signal.SIGTERM)),
    # Held at the settings' save, the record; then at the rename onto the
    # dictionary's name in the folder.
    ("install-unrecorded", lambda a, f, c: install_case(a, f, c, "install-unrecorded",
                                                       {"KESTIME_STOP_AT_RENAME": "inputmethod.ini."}, False)),
    ("install-recorded", lambda a, f, c: install_case(a, f, c, "install-recorded",
                                                     {"KESTIME_STOP_AT_RENAME_TO": "celldcits/9001.bin"}, True)),
]


def main():
    parser = st.arg_parser()
    acc.add_fake_arguments(parser)
    parser.add_argument("--rename-stop", required=True, help="the preloaded rename hook")
    parser.add_argument("--click-targets", default="", help="points measured by the offscreen test")
    st.add_part_argument(parser)
    args = parser.parse_args()
    os.makedirs(args.out_dir, exist_ok=True)
    return acc.run_fake_cases(args, CASES)


if __name__ == "__main__":
    sys.exit(main())
