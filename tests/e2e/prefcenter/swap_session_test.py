#!/usr/bin/python3
"""The user's own files survive every way a login or logout can end, in the
real window: prefcenter runs in the private headless fcitx session against
the fake online service, one case after the other in the same home:
- killed: the logout is stopped right after the service's answer (the
  library has forgotten the account, no file is back yet) and SIGKILLed;
- terminated: the logout is stopped between two renames of the swap back
  (the phrases back, the dictionary not yet) and ended with SIGTERM;
- login-stored: the login is stopped right after the account is stored in
  "nimbo.ini" (no file set aside yet) and SIGKILLed;
- login-between: the login is stopped between two renames of the swap
  (the phrases set aside, the dictionary not yet) and SIGKILLed;
  the stops come from a preloaded hook that stops the program just before
  the rename named in KESTIME_STOP_AT_RENAME;
- no-phrases: the user has no usercustom.bin; login, then logout;
- full-disk: ~/.config/tavrin is a full tmpfs (needs root to mount): the
  login fails on its dialog before the service is asked;
- full-disk-logout: logged in, the logout is confirmed on the full tmpfs:
  the files are only renamed and the record and "nimbo.ini" rewritten within
  their own size, so it finishes there: the page is logged out with no
  failure told, the account is forgotten and the user's files are back; with
  room again, the next start finds nobody logged in;
- damaged-record: logged in, the swap's record is replaced by garbage; the
  next start sets it aside and the logout brings the user's files back all
  the same; logged out with garbage in its place again, a login and a
  logout work as usual;
- then, logged in, a backup whose answer the fake holds and a restore whose
  files come at 1 KB/s: the progress box is closed (Escape), it goes within
  5 s, and the window's close button pressed: the window goes within 2 s,
  the program ends within 4 s, each by its own log (the figures are printed),
  the restore wrote nothing, and a new start right after shows its window.
Afterwards the user's three files hold their seeded bytes (usercustom.bin
absent where the user had none), no ".bak", dated copy or ".absent" marker
is left, and a new start with "login" finds nobody logged in (it opens the
login dialog, not the logout confirmation). Screenshots stay in the out
folder. Prints "N passed, N failed".

    /usr/bin/python3 swap_session_test.py --devtree <build>/fcitx-devtree
        --prefcenter <build>/prefcenter/prefcenter --fake-nimbo-dir <src>/tests/fake_nimbo
        --fake-nimbo-proto <build>/tests/fake_nimbo/pyproto --rename-stop <libkestime_rename_stop.so>
        --out-dir <build>/tests/e2e/prefcenter [--preload <sanitizer runtimes>] [--nss-wrapper <lib>]
"""
import os
import re
import signal
import subprocess
import sys
import time

import account_session as acc
import close_session_test as cs
import session_test as st

PHONE, PASSWORD, NICK = acc.PHONE, acc.PASSWORD, acc.NICK
OWN = {"usercustom.bin": b"\xff\xfeO\x00W\x00N\x00", "userdict.bin": acc.LOCAL_DICT,
       "inputmethod.ini": b"[common]\ninput_mode=2\n"}
ACCOUNT_SETTINGS = "[common]\ninput_mode=1\n"
# Seconds from Escape to the program's record of the progress box closed,
# with room for a loaded machine; a box that waited for its transfer would
# stay for the whole of it.
BOX_LIMIT = 5.0

# name, the rename the logout (or login) is stopped before (None: not
# stopped), the signal that ends it there, the user's files before the login,
# a full disk.
CASES = [
    ("killed", "usercustom.bin.bak", signal.SIGKILL, OWN, False),
    ("terminated", "userdict.bin.bak", signal.SIGTERM, OWN, False),
    ("login-stored", "/usercustom.bin", signal.SIGKILL, OWN, False),
    ("login-between", "/userdict.bin", signal.SIGKILL, OWN, False),
    ("no-phrases", None, None, {k: v for k, v in OWN.items() if k != "usercustom.bin"}, False),
    ("full-disk", None, None, OWN, True),
    ("full-disk-logout", None, None, OWN, True),
]


def folder(session):
    return session.path(".config", "tavrin")


def seed_files(session, files):
    """The user's files as given, nothing else of the three and no leftovers."""
    for name in os.listdir(folder(session)):
        if any(name.startswith(base) for base in OWN):
            os.remove(os.path.join(folder(session), name))
    for name, data in files.items():
        with open(os.path.join(folder(session), name), "wb") as f:
            f.write(data)


def leftovers(session):
    return sorted(n for n in os.listdir(folder(session))
                  if any(n.startswith(base + ".") for base in OWN) or n.startswith("account-swap.journal"))


def check_own_files(session, files, check, name):
    for file_name in ("usercustom.bin", "userdict.bin"):
        check("%s: %s is as the user had it" % (name, file_name),
              acc.user_file(session, file_name) == files.get(file_name), acc.user_file(session, file_name))
    # The window adds the defaults of keys the file lacks; the user's own value stays.
    settings = (acc.user_file(session, "inputmethod.ini") or b"").decode("utf-8", "replace")
    check("%s: the settings are the user's" % name, "input_mode=2" in settings and "input_mode=1" not in settings,
          settings)
    check("%s: no backup, dated copy, marker or record is left" % name, not leftovers(session),
          leftovers(session))


def nobody_logged_in(session, prefcenter, fake, check, name, out_dir):
    """A new start with "login" opens the login dialog, not the logout confirmation."""
    program = session.launch([prefcenter, "login"], env=fake.env())
    program.window()
    dialog = acc.find_window(session, program, acc.LOGIN_SIZE)
    check("%s: the next start finds nobody logged in" % name,
          dialog is not None and acc.find_window(session, program, acc.SURE_SIZE, timeout=1) is None,
          program.output()[-2000:])
    if dialog is not None:
        session.screenshot(os.path.join(out_dir, "prefcenter_swap_%s_restart.png" % name), program.window())
    return program


def stopped(pid):
    with open("/proc/%d/stat" % pid) as f:
        return f.read().rsplit(")", 1)[1].split()[0] == "T"


def logout_stopped_at(session, program, window, stop_at, sig, check, name):
    """Confirms the logout, waits until the hook stopped the program before
    the rename of `stop_at`, then ends it with `sig`."""
    confirm(session, program, window)
    st.wait_for(lambda: stopped(program.pid),
                "the logout stopped before renaming %s; output:\n%s" % (stop_at, program.output()[-3000:]))
    nimbo = (acc.user_file(session, "nimbo.ini") or b"").decode("utf-8", "replace")
    check("%s: the library has forgotten the account by then" % name, "nickname=\n" in nimbo or
          "nickname=" not in nimbo, nimbo)
    os.kill(program.pid, sig)
    if sig != signal.SIGKILL:
        os.kill(program.pid, signal.SIGCONT)
    code = program.wait(30)
    check("%s: prefcenter ended by the signal" % name, code == -sig, code)


def login_stopped_at(session, program, dialog, stop_at, sig, check, name):
    """Logs in, waits until the hook stopped the program before the rename
    of `stop_at`, then ends it with `sig`."""
    acc.type_into(session, dialog, acc.LOGIN_PHONE, PHONE)
    acc.type_into(session, dialog, acc.LOGIN_PASSWORD, PASSWORD)
    session.click(dialog, *acc.LOGIN_BUTTON)
    st.wait_for(lambda: stopped(program.pid),
                "the login stopped before renaming %s; output:\n%s" % (stop_at, program.output()[-3000:]))
    nimbo = (acc.user_file(session, "nimbo.ini") or b"").decode("utf-8", "replace")
    check("%s: the account is stored by then" % name, re.search(r"^nickname=.+", nimbo, re.M), nimbo)
    os.kill(program.pid, sig)
    code = program.wait(30)
    check("%s: prefcenter ended by the signal" % name, code == -sig, code)


def confirm(session, program, window):
    session.click(window, *acc.ACCOUNT_BUTTON)
    sure = acc.need_window(session, program, acc.SURE_SIZE, "logout confirmation")
    session.click(sure, *acc.SURE_LEFT)


class FullDisk:
    """~/.config/tavrin on a small tmpfs holding what the folder held, then
    filled to the last byte."""

    def __init__(self, session):
        self.path = folder(session)
        self.saved = {n: open(os.path.join(self.path, n), "rb").read() for n in os.listdir(self.path)
                      if os.path.isfile(os.path.join(self.path, n))}

    def __enter__(self):
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=512k,mode=0700", "kestime-full", self.path], check=True)
        for name, data in self.saved.items():
            with open(os.path.join(self.path, name), "wb") as f:
                f.write(data)
        try:
            with open(os.path.join(self.path, "filler"), "wb") as f:
                while True:
                    f.write(b"\0" * 4096)
                    f.flush()
        except OSError:
            pass
        return self

    def __exit__(self, *exc):
        kept = {n: open(os.path.join(self.path, n), "rb").read() for n in os.listdir(self.path)
                if n != "filler" and os.path.isfile(os.path.join(self.path, n))}
        subprocess.run(["umount", "-l", self.path], check=False)
        for name, data in kept.items():
            with open(os.path.join(self.path, name), "wb") as f:
                f.write(data)


def login_on_a_full_disk(session, args, fake, check):
    program, window, dialog = acc.start_prefcenter(session, args.prefcenter, fake)
    acc.type_into(session, dialog, acc.LOGIN_PHONE, PHONE)
    acc.type_into(session, dialog, acc.LOGIN_PASSWORD, PASSWORD)
    session.click(dialog, *acc.LOGIN_BUTTON)
    check("full-disk: the login fails before the service is asked",
          acc.wait_output(program, "the swap cannot be put on record") and "user login, rc=" not in program.output(),
          program.output()[-2000:])
    time.sleep(0.5)
    check("full-disk: nobody logged in", "account page shows" not in program.output(), program.output()[-2000:])
    check("full-disk: the login dialog stays open with its message",
          acc.find_window(session, program, acc.LOGIN_SIZE, timeout=3) is not None)
    session.screenshot(os.path.join(args.out_dir, "prefcenter_swap_full_disk.png"), dialog)
    program.stop()


def logout_on_a_full_disk(session, args, fake, check):
    name = "full-disk-logout"
    program, window, dialog = acc.start_prefcenter(session, args.prefcenter, fake)
    check("%s: logged in" % name, acc.log_in(session, program, dialog, PHONE, PASSWORD), program.output()[-2000:])
    with FullDisk(session):
        since = program.mark()
        confirm(session, program, window)
        check("%s: logged out on the full disk" % name,
              acc.wait_output(program, "account page logged out", since=since), program.output(since)[-2000:])
        session.screenshot(os.path.join(args.out_dir, "prefcenter_swap_full_disk_logout.png"))
        program.stop()
        told = [line for line in program.output(since).splitlines()
                if "logout not finished" in line or "told the user" in line]
        check("%s: no failure is told" % name, not told, told)
        nimbo = (acc.user_file(session, "nimbo.ini") or b"").decode("utf-8", "replace")
        check("%s: the account is forgotten" % name, not re.search(r"^(nickname|userId)=.+", nimbo, re.M), nimbo)
        check("%s: the user's dictionary is back" % name,
              acc.user_file(session, "userdict.bin") == OWN["userdict.bin"] and not leftovers(session),
              leftovers(session))
    restarted = nobody_logged_in(session, args.prefcenter, fake, check, name, args.out_dir)
    check_own_files(session, OWN, check, name)
    restarted.stop()


def run_case(session, fake, args, check, case):
    name, stop_at, sig, files, full = case
    seed_files(session, files)
    if full:
        if os.geteuid() != 0:
            print("SKIP %s: mounting a tmpfs needs root" % name, flush=True)
            return
        if name == "full-disk":
            with FullDisk(session):
                login_on_a_full_disk(session, args, fake, check)
        else:
            logout_on_a_full_disk(session, args, fake, check)
    else:
        env = dict(fake.env(), KESTIME_STOP_AT_RENAME=stop_at or "")
        preload = ":".join(p for p in (args.preload, args.rename_stop) if p)
        program = session.launch([args.prefcenter, "login"], env=env, preload=preload)
        window = program.window()
        dialog = acc.need_window(session, program, acc.LOGIN_SIZE, "login dialog")
        if name.startswith("login-"):
            login_stopped_at(session, program, dialog, stop_at, sig, check, name)
            restarted = nobody_logged_in(session, args.prefcenter, fake, check, name, args.out_dir)
            check_own_files(session, files, check, name)
            check("%s: the start undid the login" % name,
                  "finishInterruptedSwap" in restarted.output(), restarted.output()[-2000:])
            nimbo = (acc.user_file(session, "nimbo.ini") or b"").decode("utf-8", "replace")
            check("%s: the session and phone number are forgotten" % name,
                  PHONE not in nimbo and "SID-" not in nimbo and not re.search(r"^userId=.+", nimbo, re.M), nimbo)
            restarted.stop()
            return
        check("%s: logged in" % name, acc.log_in(session, program, dialog, PHONE, PASSWORD), program.output()[-2000:])
        check("%s: the account's dictionary is in place" % name,
              acc.user_file(session, "userdict.bin") == acc.ACCOUNT_DICT)
        if stop_at:
            logout_stopped_at(session, program, window, stop_at, sig, check, name)
        else:
            confirm(session, program, window)
            check("%s: logged out" % name, acc.wait_output(program, "account page logged out"),
                  program.output()[-2000:])
            program.stop()
    restarted = nobody_logged_in(session, args.prefcenter, fake, check, name, args.out_dir)
    check_own_files(session, files, check, name)
    if stop_at:
        check("%s: the start finished the swap" % name,
              "finishInterruptedSwap" in restarted.output(), restarted.output()[-2000:])
    restarted.stop()


GARBAGE_RECORD = b"stage=in\r\n\x00 not a record"


def put_garbage_record(session):
    with open(os.path.join(folder(session), "account-swap.journal"), "wb") as f:
        f.write(GARBAGE_RECORD)


def record_kept_aside(session, check, name):
    """The record set aside under a dated name, as it was; removed for the
    checks that follow."""
    kept = [n for n in os.listdir(folder(session)) if re.fullmatch(r"account-swap\.journal\.\d{8}-\d{6}(-\d+)?", n)]
    check("%s: the record is kept aside under a dated name" % name,
          len(kept) == 1 and acc.user_file(session, kept[0]) == GARBAGE_RECORD, kept)
    for n in kept:
        os.remove(os.path.join(folder(session), n))


def damaged_record(session, fake, args, check):
    name = "damaged-record"
    seed_files(session, OWN)
    program, window, dialog = acc.start_prefcenter(session, args.prefcenter, fake)
    check("%s: logged in" % name, acc.log_in(session, program, dialog, PHONE, PASSWORD), program.output()[-2000:])
    program.stop()
    put_garbage_record(session)
    # Logged in: "login" opens the logout confirmation.
    program = session.launch([args.prefcenter, "login"], env=fake.env())
    program.window()
    sure = acc.need_window(session, program, acc.SURE_SIZE, "logout confirmation")
    session.click(sure, *acc.SURE_LEFT)
    check("%s: logged out" % name, acc.wait_output(program, "account page logged out"), program.output()[-2000:])
    program.stop()
    record_kept_aside(session, check, name)
    check_own_files(session, OWN, check, name)

    put_garbage_record(session)
    program, window, dialog = acc.start_prefcenter(session, args.prefcenter, fake)
    check("%s: logged in over a record that does not read" % name,
          acc.log_in(session, program, dialog, PHONE, PASSWORD), program.output()[-2000:])
    confirm(session, program, window)
    check("%s: logged out again" % name, acc.wait_output(program, "account page logged out"),
          program.output()[-2000:])
    program.stop()
    record_kept_aside(session, check, name + " logged out")
    check_own_files(session, OWN, check, name + " logged out")


CLOSE_BUTTON = (647, 15)  # the main window's pushButton_close
ACCOUNT_ENTRY = (83, 362)  # the navigation's "用户账号" (label_9)
BIG_DICT = "ACCOUNT dict " + "x" * 30000


def close_during(session, fake, args, check, name, button, prepare):
    """Starts a backup or restore on the logged-in page, closes its box while
    the transfer runs, then the window; measures, checks the files."""
    before = {n: acc.user_file(session, n) for n in OWN}
    program = session.launch([args.prefcenter], env=dict(fake.env(), NIMBO_LOW_SPEED_TIME="120"))
    window = program.window()
    session.click(window, *ACCOUNT_ENTRY)
    prepare()
    session.click(window, *button)
    sure = acc.need_window(session, program, acc.SURE_SIZE, "confirmation")
    session.click(sure, *acc.SURE_LEFT)
    box = acc.need_window(session, program, acc.UPLOAD_SIZE, "progress box")
    check("%s: the transfer runs" % name, acc.wait_output(program, "upload user data thread start"))
    time.sleep(1.0)
    took = st.seconds_to_line(program, "AccountSync | the transfer box closed",
                              st.act_then(program, lambda: session.key("Escape")))
    st.check_within(check, "%s: the box closes while the transfer runs" % name, took, BOX_LIMIT,
                    program.output()[-3000:])
    st.wait_for(lambda: acc.find_window(session, program, acc.UPLOAD_SIZE, timeout=0.2) is None,
                "the closed box off the screen")
    cs.close_and_measure(session, program, window, {"pushButton_close": CLOSE_BUTTON}, name, check)
    for file_name, data in before.items():
        check("%s: %s is untouched" % (name, file_name), acc.user_file(session, file_name) == data)
    again = session.launch([args.prefcenter], env=fake.env())
    check("%s: a new start right after shows its window" % name, again.window(timeout=60) is not None)
    again.stop()


def transfers_closed(session, fake, args, check):
    """Logged in, a held backup and a slow restore closed half-way."""
    seed_files(session, OWN)
    fake.control("/_fake/script", {"cmd": "1009", "replies": [{"items": [
        {"type": "2", "content": BIG_DICT}, {"type": "4", "content": "ACCOUNT custom"},
        {"type": "18", "content": ACCOUNT_SETTINGS}]}]})
    program, window, dialog = acc.start_prefcenter(session, args.prefcenter, fake)
    check("transfers: logged in", acc.log_in(session, program, dialog, PHONE, PASSWORD), program.output()[-2000:])
    program.click(*CLOSE_BUTTON, window=window)
    check("transfers: the program ends after the close button", program.wait(60) == 0, program.output()[-2000:])

    def hold_backup():
        fake.control("/_fake/script", {"cmd": "1010", "replies": [{"hold": True}, {}]})

    def slow_restore():
        fake.control("/_fake/dict_pace", {"chunk": 1024, "interval": 1.0})

    close_during(session, fake, args, check, "held backup", acc.BACKUP_BUTTON, hold_backup)
    fake.control("/_fake/account/release", {})
    close_during(session, fake, args, check, "slow restore", acc.RESTORE_BUTTON, slow_restore)
    fake.control("/_fake/dict_pace", {})


def swaps(session, fake, args, check):
    os.makedirs(folder(session), exist_ok=True)
    acc.seed_account(fake, PHONE, PASSWORD, NICK, acc.account_copies(ACCOUNT_SETTINGS))
    # Each seeds the user's files itself: a part runs its share alone.
    steps = [lambda case=case: run_case(session, fake, args, check, case) for case in CASES]
    steps += [lambda: damaged_record(session, fake, args, check),
              lambda: transfers_closed(session, fake, args, check)]
    k, n = args.part
    for step in steps[k - 1::n]:
        step()


def main():
    parser = st.arg_parser()
    acc.add_fake_arguments(parser)
    parser.add_argument("--rename-stop", required=True, help="the preloaded rename hook")
    st.add_part_argument(parser)
    args = parser.parse_args()
    return acc.run_with_fake(args, lambda session, fake, check: swaps(session, fake, args, check))


if __name__ == "__main__":
    sys.exit(main())
