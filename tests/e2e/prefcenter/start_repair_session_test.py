#!/usr/bin/python3
"""The running module is told what a program's start repaired. fcitx runs
with the account logged in and its cloud dictionary 9004 loaded (its word
offered; the user's 9001 set aside by the login, its word not offered);
prefcenter is killed inside a logout, held by the preloaded rename hook once
the logout is on record, before anything moves back. Then, with fcitx still
running, the first program to start finishes the logout (the account's
dictionary removed, the user's put back) and tells the module: prefcenter,
inkpad or firstrun, one case each. Without a restart the module no longer offers
the account dictionary's word and offers the user's again; nobody is logged
in and the folder holds the user's dictionary alone. Each case runs its own
fcitx session against the fake online service. Prints "N passed, N failed".

    /usr/bin/python3 start_repair_session_test.py --devtree <build>/fcitx-devtree
        --prefcenter <build>/prefcenter/prefcenter --inkpad <build>/inkpad/inkpad
        --firstrun <build>/firstrun/firstrun
        --fake-nimbo-dir <src>/tests/fake_nimbo --fake-nimbo-proto <build>/tests/fake_nimbo/pyproto
        --rename-stop <libkestime_rename_stop.so> --out-dir <build>/tests/e2e/prefcenter [--part K/N]
        [--preload <sanitizer runtimes>] [--nss-wrapper <lib>]
"""
import signal
import sys

import account_session as acc
import session_test as st
import stopped_swap_session_test as ss

# The logout's first write once its record says so: the account forgotten in
# "nimbo.ini", before the account's dictionary goes and the user's files come back.
STOP_ONTO = "nimbo.ini"


def offered_once(ic, check, name, keys, word, wanted):
    """The word offered (or not) once the module took in what it was told."""
    words = st.offered_after_reset(ic, keys, lambda offered: (word in offered) == wanted, timeout=30)
    check("%s: %s %s" % (name, word, "offered" if wanted else "no longer offered"), (word in words) == wanted,
          words)


def start_prefcenter(session, args, fake):
    program = session.launch([args.prefcenter], env=fake.env())
    program.window()
    return program


def start_inkpad(session, args, fake):
    program = session.launch([args.inkpad])
    program.wait_for_output("main | inkpad window shown")
    return program


def start_firstrun(session, args, fake):
    program = session.launch([args.firstrun])
    program.wait_for_output("AppConfiguration | settings file")
    return program


def repair_case(args, fake, check, name, start):
    acc.seed_account(fake, acc.PHONE, acc.PASSWORD, acc.NICK, acc.account_copies(ss.ACCOUNT_SETTINGS))
    with st.gui_session(args, seed=ss.seed_user(True)) as session:
        session.wait_engine_ready()
        ss.log_in(session, args, fake, check, name)
        # Logged in, fcitx starts again and loads the account's dictionary from its file.
        ic = ss.new_session(session)
        fcitx = session.fcitx.pid
        ss.check_offered(ic, check, name + ", logged in", ss.ACCOUNT_CELL_KEYS, ss.ACCOUNT_CELL_WORD, True)
        ss.check_offered(ic, check, name + ", logged in", ss.OWN_CELL_KEYS, ss.OWN_CELL_WORD, False)
        ss.stop_the_swap(session, args, fake, check, name, "logout", STOP_ONTO, signal.SIGKILL,
                         hook="KESTIME_STOP_AT_RENAME_TO")
        check("%s: the account's dictionary is still in place" % name,
              acc.user_file(session, "celldcits", "9004.bin") == ss.ACCOUNT_CELL)
        program = start(session, args, fake)
        check("%s: its start finished the logout" % name, "finishInterruptedSwap" in program.output(),
              program.output()[-3000:])
        offered_once(ic, check, name, ss.ACCOUNT_CELL_KEYS, ss.ACCOUNT_CELL_WORD, False)
        offered_once(ic, check, name, ss.OWN_CELL_KEYS, ss.OWN_CELL_WORD, True)
        check("%s: nobody logged in" % name, ss.logged_out(session))
        check("%s: the folder holds the user's dictionary alone" % name, ss.in_folder(session) == ["9001"],
              ss.in_folder(session))
        check("%s: the user's dictionary is intact" % name,
              acc.user_file(session, "celldcits", "9001.bin") == ss.OWN_CELL)
        check("%s: the same fcitx runs throughout" % name,
              session.fcitx.pid == fcitx and session.fcitx.poll() is None)
        program.stop()


CASES = [
    ("prefcenter", lambda a, f, c: repair_case(a, f, c, "prefcenter", start_prefcenter)),
    ("inkpad", lambda a, f, c: repair_case(a, f, c, "inkpad", start_inkpad)),
    ("firstrun", lambda a, f, c: repair_case(a, f, c, "firstrun", start_firstrun)),
]


def main():
    parser = st.arg_parser()
    acc.add_fake_arguments(parser)
    parser.add_argument("--inkpad", required=True)
    parser.add_argument("--firstrun", required=True)
    parser.add_argument("--rename-stop", required=True, help="the preloaded rename hook")
    st.add_part_argument(parser)
    return acc.run_fake_cases(parser.parse_args(), CASES)


if __name__ == "__main__":
    sys.exit(main())
