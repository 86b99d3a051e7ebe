"""A private, headless fcitx session with the build tree's Kestime module, and
a client that drives it through fcitx's D-Bus input-context interface the way
toolkit front ends do. Graphical programs run in the same session: started
with `FcitxSession.launch`, driven with xdotool, keys recorded by an `xev`
window (`FcitxSession.key_recorder`), the screen saved with ImageMagick.

Used by the end-to-end tests, the demo (scripts/run-demo.sh) and the typing
benchmark. Runs with Debian's /usr/bin/python3 (python3-dbus, python3-gi).
"""
import configparser
import datetime
import glob
import os
import pwd
import re
import shutil
import signal
import subprocess
import tempfile
import time

import dbus
import dbus.lowlevel
import dbus.mainloop.glib
from gi.repository import GLib

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)

# fcitx 4's input-context capacity bits: the client draws preedit and
# candidates itself, so fcitx sends them as signals.
CAPACITY_CLIENT_SIDE_UI = 1 << 0
CAPACITY_PREEDIT = 1 << 1

STATE_SHIFT = 1 << 0
STATE_CTRL = 1 << 2

KEY_SPACE = 0x20
KEY_RETURN = 0xFF0D
KEY_BACKSPACE = 0xFF08
KEY_PAGE_UP = 0xFF55
KEY_PAGE_DOWN = 0xFF56
KEY_SHIFT_L = 0xFFE1

# Keeps fcitx's own switch keys away from the keys the module handles, so a
# lone Shift or Ctrl+Shift reaches the module the same way every run.
FCITX_CONFIG = """[Hotkey]
SwitchKey=Disabled
IMSwitchKey=False
"""


# Screen for the graphical programs' tests: the settings window is 666x462,
# the symbol panel 580x493.
GUI_SCREEN_SIZE = (1280, 1024)


# The module's log line once the start-up thread has loaded the engine.
ENGINE_LOADED = "threadFunc | e.LoadResource"


class SessionError(RuntimeError):
    pass


def find_nss_wrapper():
    """Path of libnss_wrapper.so (Debian's libnss-wrapper), or None."""
    for pattern in ("/usr/lib/*/libnss_wrapper.so", "/usr/lib/libnss_wrapper.so", "/usr/local/lib/libnss_wrapper.so"):
        found = sorted(glob.glob(pattern))
        if found:
            return found[0]
    return None


def _wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise SessionError("timed out waiting for " + what)


def _wait_while_going_on(predicate, progress, quiet, what):
    """Waits for predicate() as long as progress() keeps changing: work that
    is slow on a busy machine but goes on is waited for, and only `quiet`
    seconds without a change are taken for stuck."""
    last = progress()
    deadline = time.monotonic() + quiet
    while True:
        value = predicate()
        if value:
            return value
        now = progress()
        if now != last:
            last, deadline = now, time.monotonic() + quiet
        elif time.monotonic() >= deadline:
            raise SessionError("timed out waiting for %s: nothing went on for %d s" % (what, quiet))
        time.sleep(0.05)


def _in_own_network_namespace():
    # Where /proc/1 cannot be looked at, the namespace's maker says so.
    try:
        return os.stat("/proc/self/ns/net").st_ino != os.stat("/proc/1/ns/net").st_ino
    except OSError:
        return os.environ.get("KESTIME_OWN_NETNS") == "1"


def _display_choices():
    """Displays to try. Xvfb takes the first number whose socket is free in
    its network namespace, so in a namespace of its own it would take the
    number of a session outside and replace that session's socket file and
    keymap file, both named by the number; there it takes one from a range
    no session outside reaches, guarded by its lock file."""
    if not _in_own_network_namespace():
        return [None]
    first = os.getpid() % 100
    return [":%d" % (900 + (first + k) % 100) for k in range(100)]


def _run_state(proc):
    """A process's scheduling state, the CPU time it has used and where the
    kernel holds it."""
    if proc.poll() is not None:
        return "exited with %s" % proc.returncode
    try:
        with open("/proc/%d/stat" % proc.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        with open("/proc/%d/wchan" % proc.pid) as f:
            wchan = f.read().strip()
    except OSError as exc:
        return str(exc)
    ticks = os.sysconf("SC_CLK_TCK")
    return "state %s, %.2f s user, %.2f s system, waiting in %s" % (
        fields[0], int(fields[11]) / ticks, int(fields[12]) / ticks, wchan or "-")


def _stacks(proc):
    """Every thread's stack of a running process, as gdb prints them."""
    if proc.poll() is not None or not shutil.which("gdb"):
        return []
    out = subprocess.run(["gdb", "-p", str(proc.pid), "-batch", "-nx", "-ex", "thread apply all bt"],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=120).stdout
    return [line[:240] for line in out.splitlines() if line.startswith(("#", "Thread"))]


class FcitxSession:
    """Xvfb + a private D-Bus session bus + `fcitx -D` in a throw-away HOME.

    devtree: the build tree's folder holding addon/, inputmethod/ and lib/.
    seed:    callable(home) run before fcitx starts, to write user files.
    env:     extra environment for fcitx (for example LD_PRELOAD).
    screen_size: (width, height) of the Xvfb screen; GUI_SCREEN_SIZE for
             the graphical programs.
    sanitizer_preload: colon-separated sanitizer runtimes put first in the
             LD_PRELOAD of launched programs (the sanitizer build's).
    nss_wrapper: path of libnss_wrapper.so for launched programs (found in
             the system's library folders when not given).
    """

    def __init__(self, devtree, seed=None, env=None, keep_home=False, screen_size=(640, 480),
                 sanitizer_preload="", nss_wrapper=None):
        self.devtree = os.path.abspath(devtree)
        self.seed = seed
        self.extra_env = env or {}
        self.keep_home = keep_home
        self.screen_size = tuple(screen_size)
        self.sanitizer_preload = sanitizer_preload
        self.nss_wrapper = nss_wrapper
        self.home = None
        self.display = None
        self.bus_address = None
        self.procs = []
        self.fcitx = None
        self.bus = None
        self.programs = []
        self.run_dir = None
        self._mapped_chars = set()
        # How fcitx is run; a test may put it in a namespace of its own.
        self.fcitx_argv = ["fcitx", "-D"]

    # -- lifecycle -------------------------------------------------------
    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        for sub in ("addon", "lib"):
            if not os.path.isdir(os.path.join(self.devtree, sub)):
                raise SessionError("no %s folder in %s (build fcitx-kestime-devtree first)" % (sub, self.devtree))
        self.home = tempfile.mkdtemp(prefix="kestime-e2e-")
        self._prepare_home()
        self._start_xvfb()
        self._start_bus()
        self._start_fcitx()

    def stop(self):
        for program in reversed(self.programs):
            program.stop()
        self.programs = []
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.send_signal(signal.SIGTERM)
                try:
                    proc.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        self.procs = []
        if self.home:
            _end_processes_of_home(self.home)
        if self.home and not self.keep_home:
            shutil.rmtree(self.home, ignore_errors=True)
        if self.run_dir and not self.keep_home:
            shutil.rmtree(self.run_dir, ignore_errors=True)

    def _prepare_home(self):
        fcitx_dir = os.path.join(self.home, ".config", "fcitx")
        os.makedirs(fcitx_dir)
        # User add-on folders: fcitx finds the add-on description and the
        # shared object here, so nothing is installed system-wide.
        for sub in ("addon", "lib", "inputmethod"):
            if os.path.isdir(os.path.join(self.devtree, sub)):
                os.symlink(os.path.join(self.devtree, sub), os.path.join(fcitx_dir, sub))
        with open(os.path.join(fcitx_dir, "profile"), "w") as f:
            # fcitx-googlepinyin (installed for the typing benchmark) stays off.
            f.write("[Profile]\nIMName=kestime\nEnabledIMList=fcitx-keyboard-us:True,kestime:True,googlepinyin:False\n")
        with open(os.path.join(fcitx_dir, "config"), "w") as f:
            f.write(FCITX_CONFIG)
        os.makedirs(os.path.join(self.home, ".config", "tavrin"), exist_ok=True)
        if self.seed:
            self.seed(self.home)

    def _env(self):
        env = dict(os.environ)
        env.update({"HOME": self.home, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
        env.pop("XDG_CONFIG_HOME", None)
        env.pop("XDG_DATA_HOME", None)
        if self.display:
            env["DISPLAY"] = self.display
        if self.bus_address:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        return env

    def _start_xvfb(self):
        self.xvfb_log = os.path.join(self.home, "xvfb.log")
        number = ""
        for display in _display_choices():
            number = self._try_xvfb(display)
            if number:
                break
        if not number:
            raise SessionError("Xvfb did not start")
        self.display = ":" + number
        _wait_for(self.display_accepts_clients, 20, "a client connection to Xvfb on " + self.display)

    def _try_xvfb(self, display):
        """Starts Xvfb on the display (None: the first free one); its number,
        or "" when it could not start there."""
        screen = "%dx%dx24" % self.screen_size
        # An X server resets when its last client leaves, and a client that
        # connects meanwhile is refused: a program started as the one before it
        # ends (or as fcitx ends) would find no display on a busy machine.
        args = ["-screen", "0", screen, "-nolisten", "tcp", "-noreset"]
        with open(self.xvfb_log, "w") as log:
            if display:
                # Named, Xvfb takes the display's lock file, which a server
                # in any namespace honours; it reports no number then.
                proc = subprocess.Popen(["Xvfb", display] + args, stdout=log, stderr=log)
                number = display[1:] if self._holds_lock(proc, display) else ""
            else:
                read_fd, write_fd = os.pipe()
                proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd)] + args, pass_fds=(write_fd,),
                                        stdout=log, stderr=log)
                os.close(write_fd)
                with os.fdopen(read_fd) as f:
                    number = f.readline().strip()
        if number:
            self.procs.append(proc)
            self.xvfb = proc
        else:
            proc.wait()
        return number

    @staticmethod
    def _holds_lock(proc, display):
        """Waits until the Xvfb holds the display's lock (true) or has ended."""
        lock = "/tmp/.X%s-lock" % display[1:]

        def settled():
            if proc.poll() is not None:
                return "ended"
            try:
                with open(lock) as f:
                    return "held" if int(f.read().strip() or 0) == proc.pid else None
            except (OSError, ValueError):
                return None
        return _wait_for(settled, 20, "Xvfb to take " + lock) == "held"

    def display_accepts_clients(self):
        return subprocess.call(["xdpyinfo"], env=self._env(), stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL) == 0

    def display_state(self):
        """What a program that could not reach the display would want to know."""
        socket = "/tmp/.X11-unix/X" + self.display.lstrip(":")
        try:
            with open(self.xvfb_log, errors="replace") as f:
                log = f.read()[-1500:]
        except OSError:
            log = ""
        return ("Xvfb %s: %s, socket file %s, a new client %s; Xvfb log:\n%s"
                % (self.display, "running" if self.xvfb.poll() is None else "exited %s" % self.xvfb.returncode,
                   "present" if os.path.exists(socket) else "missing",
                   "connects" if self.display_accepts_clients() else "is refused", log))

    def _start_bus(self):
        proc = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self._env())
        self.procs.append(proc)
        address = proc.stdout.readline().decode().strip()
        if not address:
            raise SessionError("dbus-daemon did not start")
        self.bus_address = address
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
        self.bus = dbus.bus.BusConnection(address)

    def _start_fcitx(self):
        env = self._env()
        env.update(self.extra_env)
        # The module finds its crash dumps' folder through the password
        # database: that home is the session's too.
        env.update(self._password_home_env(env.get("LD_PRELOAD", "")))
        self.service = "org.fcitx.Fcitx-" + self.display.lstrip(":")
        # The bus lets a name go some time after its owner's end: until then
        # an fcitx that ended just before would pass for this one.
        before = self._service_owner()
        self.fcitx_log = open(os.path.join(self.home, "fcitx-stdout.log"), "w")
        self.fcitx = subprocess.Popen(self.fcitx_argv, stdout=self.fcitx_log, stderr=subprocess.STDOUT, env=env)
        self.procs.append(self.fcitx)

        def ready():
            if self.fcitx.poll() is not None:
                raise SessionError("fcitx exited with %s" % self.fcitx.returncode)
            owner = self._service_owner()
            return owner is not None and owner != before

        _wait_for(ready, 20, "fcitx on the bus")
        self.im = dbus.Interface(self.bus.get_object(self.service, "/inputmethod"), "org.fcitx.Fcitx.InputMethod")

    def _service_owner(self):
        """The unique bus name of the service's owner; None while it has none."""
        try:
            return str(self.bus.get_name_owner(self.service))
        except dbus.exceptions.DBusException:
            return None

    def end_fcitx(self, signo=signal.SIGTERM, timeout=20):
        """Sends fcitx a signal (a desktop session's end sends SIGTERM), or
        several back to back (a session stopped by the system sends SIGTERM
        and SIGHUP at once), and waits for it to exit; its exit code."""
        signals = signo if isinstance(signo, (tuple, list)) else (signo,)
        for each in signals:
            self.fcitx.send_signal(each)  # nothing once it has ended
        try:
            return self.fcitx.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise SessionError("fcitx did not exit within %d s of signals %s" % (timeout, list(signals)))

    def end_fcitx_remotely(self, timeout=20):
        """`fcitx-remote -e`, the end through fcitx's own exit (the module's
        destroy runs), and waits for it; its exit code."""
        subprocess.call(["fcitx-remote", "-e"], env=self._env(), stdout=subprocess.DEVNULL,
                        stderr=subprocess.DEVNULL)
        try:
            return self.fcitx.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise SessionError("fcitx did not exit within %d s of fcitx-remote -e" % timeout)

    def restart_fcitx(self):
        """Starts fcitx again in the same home after end_fcitx; waits until its
        start-up thread has loaded the engine again."""
        starts = self.module_log().count(ENGINE_LOADED)
        self._start_fcitx()
        self.wait_engine_ready(starts=starts + 1)

    # -- helpers -----------------------------------------------------------
    def path(self, *parts):
        return os.path.join(self.home, *parts)

    def ime_log(self, name):
        """The text of "<name>.log" in the session's log folder; empty while there is none."""
        try:
            with open(self.path(".cache", "tavrin", "ime", name + ".log"), encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def module_log(self):
        return self.ime_log("fcitx-kestime")

    def module_log_of(self, pid):
        """The module's log lines written by process `pid` (one fcitx of the session)."""
        return [line for line in self.module_log().splitlines() if "[Px%04x]" % pid in line]

    def ipc_port(self):
        """The panel IPC's port, as the module published it in "server.ini"."""
        ini = configparser.ConfigParser(interpolation=None)
        ini.read(self.path(".config", "tavrin", "server.ini"))
        return ini.getint("ServerPort", "port")

    def wait_engine_ready(self, timeout=60, starts=1):
        """Waits until the start-up thread has finished loading (or failed to),
        the given number of fcitx starts so far."""
        def done():
            log = self.module_log()
            return log.count(ENGINE_LOADED) >= starts or log.count("threadFunc | e.Init   ret:-") >= starts
        try:
            _wait_for(done, timeout, "the engine start-up")
        except SessionError as exc:
            raise SessionError("%s\n%s" % (exc, self.stuck_state()))

    def stuck_state(self):
        """What fcitx was doing when a wait for it ran out: the tails of its
        logs and every thread's stack."""
        with open(self.fcitx_log.name, encoding="utf-8", errors="replace") as f:
            output = f.read()
        parts = ["--- module log (tail) ---"] + self.module_log().splitlines()[-40:]
        parts += ["--- fcitx output (tail) ---"] + output.splitlines()[-20:]
        parts += ["--- display ---", self.display_state()]
        for name, proc in (("fcitx", self.fcitx), ("Xvfb", self.xvfb)):
            parts += ["--- %s: %s ---" % (name, _run_state(proc))] + _stacks(proc)
        # Once more: a wait that the attaching debugger ended shows where fcitx went on.
        parts += ["--- fcitx after that: %s ---" % _run_state(self.fcitx)] + _stacks(self.fcitx)
        return "\n".join(parts)

    def current_im(self):
        return str(self.im.GetCurrentIM())

    def set_current_im(self, name):
        self.im.SetCurrentIM(name)

    def new_context(self, app="kestime-e2e"):
        return InputContext(self, app)

    # -- graphical programs ----------------------------------------------
    def _run_folder(self):
        """TMPDIR, XDG_RUNTIME_DIR, logs and the password files of launched programs."""
        if self.run_dir is None:
            self.run_dir = tempfile.mkdtemp(prefix="kestime-e2e-run-")
            for sub in ("tmp", "runtime", "logs", "nss"):
                os.makedirs(os.path.join(self.run_dir, sub), mode=0o700)
            # nss_wrapper's password database: this user, with the session's HOME.
            me = pwd.getpwuid(os.getuid())
            with open(os.path.join(self.run_dir, "nss", "passwd"), "w") as f:
                f.write("%s:x:%d:%d:%s:%s:/bin/sh\n" % (me.pw_name, me.pw_uid, me.pw_gid, me.pw_gecos, self.home))
            with open(os.path.join(self.run_dir, "nss", "group"), "w") as f:
                f.write("%s:x:%d:\n" % (me.pw_name, me.pw_gid))
        return self.run_dir

    def program_env(self, env=None, preload=None):
        """The environment of a program in the session: its display and bus,
        the session's HOME (also as the password database's home, through
        nss_wrapper), a private TMPDIR and XDG_RUNTIME_DIR. LD_PRELOAD holds
        the sanitizer runtimes first, then nss_wrapper."""
        run = self._run_folder()
        sanitizers = self.sanitizer_preload if preload is None else preload
        out = self._env()
        out.update({
            "TMPDIR": os.path.join(run, "tmp"),
            "XDG_RUNTIME_DIR": os.path.join(run, "runtime"),
            "QT_QPA_PLATFORM": "xcb",
        })
        out.update(self._password_home_env(sanitizers))
        out.update(env or {})
        return out

    def _password_home_env(self, preload):
        """nss_wrapper's variables that give this user the session's HOME in
        the password database; LD_PRELOAD is `preload`, then nss_wrapper."""
        run = self._run_folder()
        nss = self.nss_wrapper or find_nss_wrapper()
        if not nss:
            raise SessionError("libnss_wrapper.so not found (run scripts/install-deps.sh)")
        return {
            "NSS_WRAPPER_PASSWD": os.path.join(run, "nss", "passwd"),
            "NSS_WRAPPER_GROUP": os.path.join(run, "nss", "group"),
            "LD_PRELOAD": ":".join(p for p in (preload, nss) if p),
        }

    def launch(self, argv, env=None, preload=None, name=None):
        """Starts a program in the session; returns its Program. `env` adds to
        (or overrides) program_env(); `preload` replaces the session's
        sanitizer runtimes. The session stops it at the end."""
        if isinstance(argv, str):
            argv = [argv]
        program = Program(self, list(argv), self.program_env(env, preload), name)
        self.programs.append(program)
        return program

    def run_program(self, argv, env=None, preload=None, timeout=60):
        """Runs a program in the session to its end; returns (exit code, output)."""
        program = self.launch(argv, env, preload)
        code = program.wait(timeout)
        return code, program.output()

    def key_recorder(self, x=1040, y=880, width=200, height=100):
        """An `xev` window at (x, y) that takes and holds the keyboard focus
        and records the keys it receives."""
        recorder = KeyRecorder(self, x, y, width, height)
        self.programs.append(recorder)
        return recorder

    def type_text(self, text, delay_ms=60):
        """Types text into the focused window. Characters outside the keyboard
        map get spare keycodes first: xdotool would remap one key per character
        while typing, and a busy client may read such a key before the new map."""
        missing = sorted({c for c in text if ord(c) > 0x7E} - self._mapped_chars)
        if missing:
            table = subprocess.run(["xmodmap", "-pke"], env=self._env(), stdout=subprocess.PIPE,
                                   check=True).stdout.decode()
            spare = [int(m.group(1)) for m in re.finditer(r"^keycode\s+(\d+) =\s*$", table, re.M)]
            if len(spare) < len(missing):
                raise SessionError("no spare keycodes for %d characters" % len(missing))
            expressions = []
            for keycode, char in zip(reversed(spare), missing):
                expressions += ["-e", "keycode %d = U%04X" % (keycode, ord(char))]
            subprocess.run(["xmodmap"] + expressions, env=self._env(), check=True)
            self._mapped_chars.update(missing)
            time.sleep(0.5)  # clients re-read the map when told of the change
        self.xdotool("type", "--delay", delay_ms, text)

    def xdotool(self, *args, timeout=30):
        """Runs xdotool on the session's display; returns its output."""
        try:
            done = subprocess.run(["xdotool"] + [str(a) for a in args], env=self._env(), stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, timeout=timeout)
        except subprocess.TimeoutExpired:
            raise SessionError("xdotool %s: no answer in %d s" % (" ".join(str(a) for a in args), timeout))
        if done.returncode != 0:
            raise SessionError("xdotool %s: %s" % (" ".join(str(a) for a in args), done.stderr.decode().strip()))
        return done.stdout.decode()

    def windows_of(self, pid):
        """Visible windows whose _NET_WM_PID is pid."""
        try:
            out = self.xdotool("search", "--onlyvisible", "--pid", pid)
        except SessionError:  # xdotool fails when nothing matches
            return []
        return [int(w) for w in out.split()]

    def window_geometry(self, window):
        """(x, y, width, height) of a window on the screen."""
        values = {}
        for line in self.xdotool("getwindowgeometry", "--shell", window).splitlines():
            key, _, value = line.partition("=")
            values[key] = value
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def focused_window(self):
        return int(self.xdotool("getwindowfocus", "-f").strip())

    def click(self, window, x, y, button=1):
        """Clicks at (x, y) relative to the window's top left corner."""
        self.xdotool("mousemove", "--window", window, x, y, "click", button)

    def drag(self, window, x1, y1, x2, y2, button=1, steps=8):
        """Presses at (x1, y1), moves in steps and releases at (x2, y2), window-relative."""
        args = ["mousemove", "--window", window, x1, y1, "mousedown", button]
        for i in range(1, steps + 1):
            args += ["mousemove", "--window", window, x1 + (x2 - x1) * i // steps, y1 + (y2 - y1) * i // steps]
        args += ["mouseup", button]
        self.xdotool(*args)

    def window_pixels(self, window):
        """The window's picture as raw RGB bytes, to tell whether it changed."""
        done = subprocess.run(["import", "-silent", "-window", str(window), "rgb:-"], env=self._env(),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        if done.returncode != 0:
            raise SessionError("import failed: %s" % done.stderr.decode(errors="replace").strip())
        return done.stdout

    def click_and_wait_for_change(self, window, x, y, timeout=30):
        """Clicks at (x, y) in the window and waits until its picture differs
        from the one before the click, so the next click meets the new state.
        The pointer moves there first, so a hover look is not taken for the
        click's effect."""
        self.xdotool("mousemove", "--window", window, x, y)
        before = self.window_pixels(window)
        self.xdotool("click", 1)
        _wait_for(lambda: self.window_pixels(window) != before, timeout,
                  "window 0x%x to change after the click at %d,%d" % (window, x, y))

    def key(self, *names):
        """Sends keys (xdotool names: "a", "ctrl+shift+x", "Return") to the focused window."""
        self.xdotool("key", *names)

    def screenshot(self, path, window=None):
        """Saves the whole screen, or one window, as a PNG at path; returns path."""
        folder = os.path.dirname(os.path.abspath(path))
        os.makedirs(folder, exist_ok=True)
        target = "root" if window is None else str(window)
        done = subprocess.run(["import", "-silent", "-window", target, path], env=self._env(),
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
        if done.returncode != 0 or not os.path.isfile(path):
            raise SessionError("import failed: %s" % done.stdout.decode(errors="replace").strip())
        return path


def mapped_files(pid, parts):
    """The names of the files process `pid` maps whose path holds one of `parts`."""
    with open("/proc/%d/maps" % pid) as f:
        return sorted({os.path.basename(line.split()[-1]) for line in f if any(p in line for p in parts)})


def pump_signals(seconds=0.0):
    """Dispatches the D-Bus signals already received (and those arriving for `seconds`)."""
    ctx = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while True:
        while ctx.pending():
            ctx.iteration(False)
        if time.monotonic() >= deadline:
            return
        time.sleep(0.01)


class PanelSession(FcitxSession):
    """The session with the test standing in for a kimpanel on the bus: fcitx's
    kimpanel UI sends the status buttons as D-Bus signals, and takes a click on
    one as a panel sends it."""

    PANEL_PATH = "/org/kde/impanel"
    PANEL_IFACE = "org.kde.impanel"

    def _start_fcitx(self):
        self.properties = []  # every property text, in the order fcitx sent them
        self.registered = []  # the buttons of the latest full list
        self.registrations = 0
        self.bus.request_name(self.PANEL_IFACE)
        self.bus.add_signal_receiver(self._on_property, signal_name="UpdateProperty",
                                     dbus_interface="org.kde.kimpanel.inputmethod")
        self.bus.add_signal_receiver(self._on_properties, signal_name="RegisterProperties",
                                     dbus_interface="org.kde.kimpanel.inputmethod")
        super()._start_fcitx()

    def _on_property(self, prop):
        self.properties.append(str(prop))

    def _on_properties(self, props):
        self.properties.extend(str(p) for p in props)
        self.registered = [str(p) for p in props]
        self.registrations += 1

    def _panel_signal(self, name, *args):
        message = dbus.lowlevel.SignalMessage(self.PANEL_PATH, self.PANEL_IFACE, name)
        if args:
            message.append(*args)
        self.bus.send_message(message)

    def announce_panel(self):
        """fcitx's kimpanel sends the buttons' texts again when a panel
        starts (a changed text alone is not sent): announce one."""
        self._panel_signal("PanelCreated")

    def statuses(self, timeout=10):
        """The buttons fcitx shows now, {name: (short text, icon, long text)},
        from the full list it sends to a panel that has just started."""
        seen = self.registrations
        self.announce_panel()
        _wait_for(lambda: pump_signals() or self.registrations > seen, timeout, "the panel's list of buttons")
        return dict(parse_property(p) for p in self.registered)

    def trigger(self, name):
        """A click on the button `name`, as a panel reports it."""
        self._panel_signal("TriggerProperty", dbus.String("/Fcitx/" + name))
        pump_signals(0.1)


def parse_property(text):
    """'/Fcitx/kestime-enzh:中文::中文:<hints>' -> ('kestime-enzh', ('中文', '', '中文'))."""
    name, short, icon, long = (text.split(":") + ["", "", ""])[:4]
    return name[len("/Fcitx/"):] if name.startswith("/Fcitx/") else name, (short, icon, long)


class InputContext:
    """One input context, as a toolkit's front end holds one per text field."""

    def __init__(self, session, app):
        self.session = session
        result = session.im.CreateICv3(app, os.getpid())
        self.icid = int(result[0])
        self.object_path = "/inputcontext_%d" % self.icid
        obj = session.bus.get_object(session.service, self.object_path)
        self.ic = dbus.Interface(obj, "org.fcitx.Fcitx.InputContext")
        self.commits = []
        self.preedit = ""
        self.candidates = []
        self.forwarded = []
        for name, handler in (("CommitString", self._on_commit),
                              ("UpdateClientSideUI", self._on_ui),
                              ("ForwardKey", self._on_forward)):
            session.bus.add_signal_receiver(handler, signal_name=name, dbus_interface="org.fcitx.Fcitx.InputContext",
                                            path=self.object_path)
        self.ic.SetCapacity(dbus.UInt32(CAPACITY_CLIENT_SIDE_UI | CAPACITY_PREEDIT))
        self.ic.FocusIn()
        self.ic.EnableIC()
        self.pump()

    # -- signals -----------------------------------------------------------
    def _on_commit(self, text):
        self.commits.append(str(text))

    def _on_ui(self, auxup, auxdown, preedit, candidateword, imname, cursor):
        self.preedit = str(preedit)
        self.candidates = parse_candidates(str(candidateword))

    def _on_forward(self, keyval, state, kind):
        self.forwarded.append((int(keyval), int(state), int(kind)))

    def pump(self, seconds=0.0):
        """Dispatches the signals already received (and those arriving for `seconds`)."""
        pump_signals(seconds)

    # -- keys --------------------------------------------------------------
    def key(self, keyval, state=0, release=True):
        """Presses (and releases) one key; returns whether fcitx consumed the press."""
        handled = int(self.ic.ProcessKeyEvent(dbus.UInt32(keyval), dbus.UInt32(0), dbus.UInt32(state),
                                              dbus.Int32(0), dbus.UInt32(0)))
        if release:
            self.ic.ProcessKeyEvent(dbus.UInt32(keyval), dbus.UInt32(0), dbus.UInt32(state | 0), dbus.Int32(1),
                                    dbus.UInt32(0))
        self.pump()
        return handled != 0

    def type(self, text):
        for ch in text:
            self.key(ord(ch))

    def take_commits(self):
        out, self.commits = "".join(self.commits), []
        return out

    def reset(self):
        self.ic.Reset()
        self.pump()

    def focus_out(self):
        self.ic.FocusOut()
        self.pump()

    def focus_in(self):
        self.ic.FocusIn()
        self.pump()


class Program:
    """A program started in the session; stdout and stderr go to one log file."""

    def __init__(self, session, argv, env, name=None):
        self.session = session
        self.argv = argv
        self.name = name or os.path.basename(argv[0])
        logs = os.path.join(session.run_dir, "logs")
        self.log_path = os.path.join(logs, "%s-%d.log" % (self.name, len(os.listdir(logs))))
        self.env = env
        self._start()

    def running(self):
        return self.proc.poll() is None

    def output(self, since=0):
        """What the program printed, from the byte offset `since` (a mark()) on."""
        with open(self.log_path, "rb") as f:
            f.seek(since)
            return f.read().decode("utf-8", errors="replace")

    def mark(self):
        """Where the output ends now. A line the program prints again (a second
        logout's) is already there from the first time: a wait for it looks
        after the mark taken before the action."""
        return os.path.getsize(self.log_path)

    def wait_for_output(self, text, timeout=60, since=0):
        """Waits until the output after `since` (a mark()) holds text (str or
        compiled regex); returns the match (the text, or the re.Match)."""
        def found():
            out = self.output(since)
            if isinstance(text, str):
                return text if text in out else None
            return text.search(out)

        def seen():
            hit = found()
            if hit is None and not self.running():
                raise SessionError("%s exited with %s before printing %r; output:\n%s"
                                   % (self.name, self.proc.returncode, text, self.output()))
            return hit

        try:
            return _wait_for(seen, timeout, "%r from %s" % (text, self.name))
        except SessionError as exc:
            if "output:" in str(exc):
                raise
            raise SessionError("%s; output:\n%s" % (exc, self.output()))

    def printed_at(self, text, since=0, timeout=60):
        """The time (as time.time() gives it) the program stamped on its first
        line holding text after `since`, waiting for the line. A moment read
        from the program's own log does not grow with the test's own delays on
        a busy machine, as a moment the test polls for would."""
        line = re.compile(r"^(\d{4}-\d\d-\d\d, \d\d:\d\d:\d\d\.\d{3}) .*" + re.escape(text), re.M)
        stamp = self.wait_for_output(line, timeout, since).group(1)
        return datetime.datetime.strptime(stamp, "%Y-%m-%d, %H:%M:%S.%f").timestamp()

    def _start(self):
        with open(self.log_path, "w") as log:
            self.proc = subprocess.Popen(self.argv, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                         env=self.env)
        self.pid = self.proc.pid

    def window(self, timeout=30):
        """The program's largest visible window, waiting for it to appear as
        long as the program is still starting (its output grows): `timeout`
        seconds without a new line are taken for stuck."""
        def largest():
            if not self.running():
                raise SessionError("%s exited with %s; output:\n%s" % (self.name, self.proc.returncode, self.output()))
            found = self.session.windows_of(self.pid)
            if not found:
                return None
            return max(found, key=lambda w: self.session.window_geometry(w)[2] * self.session.window_geometry(w)[3])

        return _wait_while_going_on(largest, lambda: os.path.getsize(self.log_path), timeout,
                                    "a window of %s" % self.name)

    def click(self, x, y, button=1, window=None):
        self.session.click(window or self.window(), x, y, button)

    def drag(self, x1, y1, x2, y2, button=1, window=None):
        self.session.drag(window or self.window(), x1, y1, x2, y2, button)

    def wait(self, timeout=60):
        """Waits for the program to end by itself; its exit code (None at the deadline)."""
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        """Ends the program (SIGTERM, then SIGKILL); its exit code."""
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        return self.proc.returncode


def _end_processes_of_home(home):
    """Kills what the session's programs left running in its HOME: fcitx
    starts a bus daemon of its own that outlives an fcitx killed outright."""
    mark = b"\0HOME=" + os.fsencode(home) + b"\0"
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                environ = b"\0" + f.read()
            if mark in environ:
                os.kill(int(entry), signal.SIGKILL)
        except OSError:
            pass


class KeyRecorder:
    """An `xev` window that holds the keyboard focus and records key presses."""

    def __init__(self, session, x, y, width, height):
        self.session = session
        env = session._env()
        self.log_path = os.path.join(session._run_folder(), "logs", "xev-%d.log" % len(session.programs))
        with open(self.log_path, "w") as log:
            # Line-buffered, so every event reaches the log at once.
            self.proc = subprocess.Popen(["stdbuf", "-oL", "xev", "-name", "kestime-keys",
                                          "-geometry", "%dx%d+%d+%d" % (width, height, x, y),
                                          "-event", "keyboard", "-event", "focus"],
                                         stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, env=env)
        match = _wait_for(lambda: re.search(r"Outer window is (0x[0-9a-fA-F]+)", self.output()), 20,
                          "the xev window")
        self.window = int(match.group(1), 16)
        _wait_for(self._viewable, 20, "the xev window on screen")
        self.take_focus()

    def _viewable(self):
        done = subprocess.run(["xwininfo", "-id", str(self.window)], env=self.session._env(),
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        return b"IsViewable" in done.stdout

    def take_focus(self):
        self.session.xdotool("windowfocus", "--sync", self.window)

    def has_focus(self):
        return self.session.focused_window() == self.window

    def output(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def keys(self):
        """Keysym names of the key presses received so far, in order."""
        return parse_xev_key_presses(self.output())

    def focus_losses(self):
        """How often the window lost the keyboard focus (FocusOut events, grabs aside)."""
        return len([b for b in _xev_events(self.output()) if b.startswith("FocusOut") and "NotifyGrab" not in b
                    and "NotifyUngrab" not in b])

    def wait_for_key(self, name, timeout=20):
        return _wait_for(lambda: name in self.keys(), timeout, "key %s in the xev window" % name)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        return self.proc.returncode


def _xev_events(text):
    return [block.strip() for block in re.split(r"\n\s*\n", text) if block.strip()]


def parse_xev_key_presses(text):
    """xev's output -> keysym names of its KeyPress events: ['a', 'Return']."""
    keys = []
    for block in _xev_events(text):
        if block.startswith("KeyPress event"):
            match = re.search(r"\(keysym 0x[0-9a-fA-F]+, ([^)]+)\)", block)
            if match:
                keys.append(match.group(1))
    return keys


def parse_candidates(text):
    """'1.你好 2.你会 ' -> ['你好', '你会']."""
    out = []
    for item in text.split(" "):
        if "." in item:
            key, _, word = item.partition(".")
            if key and word:
                out.append(word)
    return out
