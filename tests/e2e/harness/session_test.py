"""What the session tests share around kestime_fcitx: their command line,
checks, the case runner with its PASS/FAIL lines and the closing
"N passed, N failed" line (ctest fails a test on "[1-9][0-9]* failed"),
the user files they seed and read, and the waits and looks they repeat.
"""
import argparse
import configparser
import contextlib
import os
import stat
import subprocess
import time
import traceback

import kestime_fcitx as kf

# What fcitx runs with in the sanitizer build: the runtimes first, and leaks
# left to the offscreen tests (fcitx and Qt keep theirs to the end).
SANITIZER_ASAN_OPTIONS = "detect_leaks=0:abort_on_error=1"


class Failure(AssertionError):
    pass


class Skip(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def check_eq(actual, expected, what):
    if actual != expected:
        raise Failure("%s: expected %r, got %r" % (what, expected, actual))


class Cases(list):
    """The cases of a script in order; `@cases.case` adds one."""

    def case(self, fn):
        self.append(fn)
        return fn


# -- command line and session -------------------------------------------------
def arg_parser(gui=True):
    """The options every session test takes; a graphical one also the folder of
    its screenshots and nss_wrapper. The script adds its own."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--devtree", required=True)
    if gui:
        parser.add_argument("--out-dir", required=True, help="folder of the screenshots (in the build tree)")
        parser.add_argument("--preload", default="", help="sanitizer runtimes, preloaded first")
        parser.add_argument("--nss-wrapper", default=None, help="libnss_wrapper.so")
    else:
        parser.add_argument("--preload", default="", help="LD_PRELOAD for fcitx (sanitizer runtime)")
    parser.add_argument("--keep-home", action="store_true")
    return parser


def fcitx_env(preload):
    """Environment of fcitx: the sanitizer runtimes when the build has them."""
    if not preload:
        return {}
    return {"LD_PRELOAD": preload, "ASAN_OPTIONS": SANITIZER_ASAN_OPTIONS}


def gui_session(args, seed=None):
    """The session on the graphical programs' screen, launching them with the
    sanitizer runtimes and nss_wrapper."""
    return kf.FcitxSession(args.devtree, seed=seed, env=fcitx_env(args.preload),
                           keep_home=args.keep_home, screen_size=kf.GUI_SCREEN_SIZE,
                           sanitizer_preload=args.preload, nss_wrapper=args.nss_wrapper)


# -- running and counting -----------------------------------------------------
class Tally:
    def __init__(self):
        self.passed = self.failed = self.skipped = 0

    def record(self, name, ok, detail=""):
        """A check that counts on its own: PASS/FAIL line with its name."""
        if ok:
            print("PASS %s" % name)
            self.passed += 1
        else:
            print("FAIL %s %s" % (name, detail))
            self.failed += 1


def run_cases(cases, call, stop_on_failure=False):
    """Runs call(fn) for each case and prints its PASS, FAIL or SKIP line; a
    failure other than a check's gets its traceback. Returns the Tally."""
    tally = Tally()
    for fn in cases:
        try:
            call(fn)
            print("PASS %s" % fn.__name__)
            tally.passed += 1
        except Skip as skip:
            print("SKIP %s: %s" % (fn.__name__, skip))
            tally.skipped += 1
        except Exception as exc:  # a failed check, a session or D-Bus error
            print("FAIL %s: %s" % (fn.__name__, exc))
            if not isinstance(exc, Failure):
                traceback.print_exc()
            tally.failed += 1
            if stop_on_failure:
                break
    return tally


def context_cases(session, cases, tidy=None):
    """Runs fn(session, ic) for each case in an input context of its own;
    afterwards Escape leaves no input behind and tidy(session, ic), when
    given, puts back what a failed case may have left. Returns the Tally."""
    def call(fn):
        ic = session.new_context(fn.__name__)
        try:
            fn(session, ic)
        finally:
            try:
                ic.key(KEY_ESCAPE)
                if tidy:
                    tidy(session, ic)
                ic.ic.DestroyIC()
            except Exception:
                pass
    return run_cases(cases, call)


def program_cases(session, app, ic, cases, name, stop_on_failure=False):
    """Runs fn(session, app, ic) for each case against a launched program (app
    with .program); on a failure shows the program's output and the module
    log's tail. Returns (passed, failed), fcitx ending counted as a failure."""
    tally = run_cases(cases, lambda fn: fn(session, app, ic), stop_on_failure)
    if tally.failed:
        print("--- %s output ---\n" % name + app.program.output())
        print_tail("module log (tail)", session.module_log(), 30)
    return tally.passed, tally.failed + fcitx_exited(session)


def session_failed(exc):
    print("FAIL session: %s" % exc)
    traceback.print_exc()


def summary(passed, failed, skipped=0):
    """Prints the closing line; the exit code."""
    print("%d passed, %d failed%s" % (passed, failed, (", %d skipped" % skipped) if skipped else ""))
    return 1 if failed else 0


def run_main(body):
    """body() -> (passed, failed); a session, window or client that did not
    start counts as one failure."""
    try:
        passed, failed = body()
    except Exception as exc:
        session_failed(exc)
        passed, failed = 0, 1
    return summary(passed, failed)


def add_part_argument(parser):
    """--part K/N, for a script whose cases each start their own session: ctest
    runs such a long script as N tests that take every N-th case from the K-th,
    each far within its time limit also on a busy two-core machine."""
    def part(text):
        k, n = (int(x) for x in text.split("/"))
        if not 1 <= k <= n:
            raise argparse.ArgumentTypeError("not K/N with 1 <= K <= N: %s" % text)
        return k, n
    parser.add_argument("--part", type=part, default=(1, 1), help="K/N: every N-th case from the K-th")


def run_case_list(cases, part=(1, 1)):
    """Runs each case as fn(), those of the part (add_part_argument's) only,
    and prints the closing line; the exit code. A session that did not start
    counts as one failure."""
    k, n = part

    def body():
        tally = run_cases(cases[k - 1::n], lambda fn: fn())
        return tally.passed, tally.failed
    return run_main(body)


def run_gui_session(args, run, seed=None):
    """run(session) -> (passed, failed) in the graphical programs' session;
    prints the closing line and returns the exit code."""
    def body():
        with gui_session(args, seed=seed) as session:
            return run(session)
    return run_main(body)


def fcitx_exited(session):
    """1 (and a FAIL line) when fcitx ended during the test, else 0."""
    if session.fcitx.poll() is not None:
        print("FAIL fcitx exited with %s" % session.fcitx.returncode)
        return 1
    return 0


def program_exited(program, name):
    """1 (and a FAIL line) when the launched program ended, else 0."""
    if not program.running():
        print("FAIL %s exited with %s" % (name, program.proc.returncode))
        return 1
    return 0


def print_tail(title, text, lines):
    print("--- %s ---\n" % title + "\n".join(text.splitlines()[-lines:]))


def session_outcome(session, tally):
    """(passed, failed) of a session's cases, fcitx's own end counted; the
    module's log tail after a failure."""
    if tally.failed:
        print_tail("module log (tail)", session.module_log(), 30)
    return tally.passed, tally.failed + fcitx_exited(session)


# -- user files -----------------------------------------------------------------
def settings_file(session):
    return session.path(".config", "tavrin", "inputmethod.ini")


def mode_of(path):
    """A file's permission bits in octal ("600"); a link's own, not its target's."""
    return "%o" % stat.S_IMODE(os.lstat(path).st_mode)


def write_settings(home, text):
    """Seeds "inputmethod.ini" in home before fcitx starts."""
    folder = os.path.join(home, ".config", "tavrin")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "inputmethod.ini"), "w", encoding="utf-8") as f:
        f.write(text)


def read_settings(session):
    parser = configparser.ConfigParser(interpolation=None)
    parser.read(settings_file(session), encoding="utf-8")
    return parser


def set_settings(session, values):
    """Writes {(section, key): value} into "inputmethod.ini" as the settings
    programs do, keeping the rest; the module reads it at its next input reset."""
    parser = read_settings(session)
    for (section, key), value in values.items():
        if not parser.has_section(section):
            parser.add_section(section)
        parser.set(section, key, value)
    with open(settings_file(session), "w", encoding="utf-8") as f:
        parser.write(f, space_around_delimiters=False)


# -- a full config folder ------------------------------------------------------
FILLER = "filler"


@contextlib.contextmanager
def config_folder_on_tmpfs(seed=None, size="64m"):
    """A seed that puts ~/.config/tavrin on a tmpfs of its own before fcitx
    starts (mounting needs root), then runs `seed`; unmounted at the end. The
    module's working copies of its resources go there too."""
    mounted = []

    def mount_then_seed(home):
        folder = os.path.join(home, ".config", "tavrin")
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%s,mode=0700" % size, "kestime-small", folder],
                       check=True)
        mounted.append(folder)
        if seed:
            seed(home)

    try:
        yield mount_then_seed
    finally:
        for folder in mounted:
            subprocess.run(["umount", "-l", folder], check=False)


def fill_config_folder(home):
    """~/.config/tavrin's file system full to the last byte, until
    free_config_folder."""
    with contextlib.suppress(OSError), open(os.path.join(home, ".config", "tavrin", FILLER), "wb") as f:
        for chunk in (1 << 16, 4096, 1):
            with contextlib.suppress(OSError):
                while True:
                    f.write(b"\0" * chunk)
                    f.flush()


def free_config_folder(home):
    with contextlib.suppress(FileNotFoundError):
        os.remove(os.path.join(home, ".config", "tavrin", FILLER))


def read_click_targets(path, defaults):
    """Window points by object name: defaults, overridden by the lines
    "<name> <x> <y>" of the file an offscreen test wrote, when it is there."""
    targets = dict(defaults)
    if path and os.path.isfile(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                words = line.split()
                if len(words) == 3:
                    targets[words[0]] = (int(words[1]), int(words[2]))
    return targets


# -- waits and looks ------------------------------------------------------------
KEY_ESCAPE = 0xFF1B


def offered(ic, keys):
    """The candidates the module offers for the keys; the input is then cleared."""
    ic.type(keys)
    words = list(ic.candidates)
    ic.key(KEY_ESCAPE)
    ic.take_commits()
    return words


def offered_after_reset(ic, keys, settled, timeout=10):
    """The candidates for the keys after an input reset, once settled(words)
    holds, else the last ones seen: the module reads a changed phrase file
    behind the reset, so the first keys after it may still see the old phrases."""
    last = []

    def attempt():
        ic.reset()
        last[:] = offered(ic, keys)
        return settled(last)

    try:
        kf._wait_for(attempt, timeout, "the candidates for %r" % keys)
    except kf.SessionError:
        pass
    return last


def wait_for(predicate, what, timeout=30):
    """predicate's first true value; a Failure when it does not come in time."""
    try:
        return kf._wait_for(predicate, timeout, what)
    except kf.SessionError as exc:
        raise Failure(str(exc))


# -- how soon a program answers ----------------------------------------------
def act_then(program, act):
    """Does act() to the program (a click, a key, a turn of the wheel);
    returns the action for seconds_to_line: the program's output mark() from
    before it and the time once act() had ended."""
    since = program.mark()
    act()
    return since, time.time()


def click_then(session, program, window, point):
    """Clicks the program's window at point; the click for seconds_to_line."""
    return act_then(program, lambda: session.click(window, *point))


def seconds_to_line(program, text, action, timeout=60):
    """Seconds from an action (act_then's) to the program's own stamp on its
    next line holding text; None when no such line comes. The action's moment
    is taken once xdotool has ended, so the test's own delays on a busy
    machine can only make the figure smaller, never a bound fail."""
    since, sent = action
    try:
        return max(0.0, program.printed_at(text, since, timeout) - sent)
    except kf.SessionError:
        return None


def check_within(check, what, took, limit, detail=""):
    """Prints a figure of seconds_to_line's (None: the line never came) and
    checks it is within the limit."""
    print("  %s: %s" % (what, "never" if took is None else "%.2f s" % took), flush=True)
    check("%s within %g s" % (what, limit), took is not None and took <= limit, detail)


def seconds_from_start(program, text, timeout=60):
    """Seconds from the program's first line to its line holding text, by
    its own stamps; None when either does not come. The time the machine
    takes to load the program before its first line is not counted."""
    try:
        return program.printed_at(text, timeout=timeout) - program.printed_at("openProgramLog |", timeout=timeout)
    except kf.SessionError:
        return None


# -- another local user ---------------------------------------------------------
NOBODY = 65534

_LISTENER = """import socket, sys
held = []
for address in sys.argv[2:]:
    s = socket.socket(socket.AF_INET6 if ":" in address else socket.AF_INET)
    s.bind((address, int(sys.argv[1])))
    s.listen(8)
    held.append(s)
print("listening", flush=True)
sys.stdin.read()
"""


def ipc_port(session):
    """The panel IPC port the module published in the session's "server.ini"."""
    ini = configparser.ConfigParser(interpolation=None)
    ini.read(session.path(".config", "tavrin", "server.ini"))
    return ini.getint("ServerPort", "port")


class ForeignListeners:
    """Sockets of another user listening at `port` on each of `addresses` for
    as long as the with-block runs (a program of `uid` run through setpriv)."""

    def __init__(self, port, addresses, uid=NOBODY):
        self.argv = ["setpriv", "--reuid=%d" % uid, "--regid=%d" % uid, "--clear-groups",
                     "/usr/bin/python3", "-c", _LISTENER, str(port)] + list(addresses)
        self.process = None

    def __enter__(self):
        self.process = subprocess.Popen(self.argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True, cwd="/")
        line = self.process.stdout.readline()
        if line.strip() != "listening":
            rest = self.process.communicate(timeout=30)[0]
            raise Failure("another user's listeners did not start: %s%s" % (line, rest))
        return self

    def __exit__(self, *exc):
        self.process.stdin.close()  # the listener ends with its input
        self.process.wait(timeout=30)
        self.process.stdout.close()
        return False


def check_focus_kept(keys, action="the click"):
    """The xev window kept the keyboard focus all along."""
    check(keys.has_focus(), "%s took the focus from the xev window" % action)
    check_eq(keys.focus_losses(), 0, "focus losses of the xev window")


def check_chinese_font():
    fonts = subprocess.run(["fc-list", ":lang=zh", "family"], stdout=subprocess.PIPE).stdout.decode()
    check(fonts.strip() != "", "no Chinese font installed (run scripts/install-deps.sh)")


def image_size(path):
    """"<width>x<height>" of the image at path."""
    return subprocess.run(["identify", "-format", "%wx%h", path], stdout=subprocess.PIPE).stdout.decode()


def settled_screenshot(session, window, path, timeout=30):
    """A screenshot of the window once it is painted: two shots in a row alike.
    Returns the image's "<width>x<height>"."""
    last = [None]

    def settled():
        session.screenshot(path, window)
        info = subprocess.run(["identify", "-format", "%wx%h %#", path], stdout=subprocess.PIPE).stdout.decode()
        same, last[0] = info == last[0], info
        return same

    wait_for(settled, "the window to settle for %s" % os.path.basename(path), timeout)
    return last[0].split()[0]
