"""A private, headless fcitx session with the build tree's Kestime module, and
a client that drives it through fcitx's D-Bus input-context interface the way
toolkit front ends do.

Used by the end-to-end test, the demo (scripts/run-demo.sh) and the typing
benchmark. Runs with Debian's /usr/bin/python3 (python3-dbus, python3-gi).
"""
import os
import shutil
import signal
import subprocess
import tempfile
import time

import dbus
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


class SessionError(RuntimeError):
    pass


def _wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise SessionError("timed out waiting for " + what)


class FcitxSession:
    """Xvfb + a private D-Bus session bus + `fcitx -D` in a throw-away HOME.

    devtree: the build tree's folder holding addon/, inputmethod/ and lib/.
    seed:    callable(home) run before fcitx starts, to write user files.
    env:     extra environment for fcitx (for example LD_PRELOAD).
    """

    def __init__(self, devtree, seed=None, env=None, keep_home=False):
        self.devtree = os.path.abspath(devtree)
        self.seed = seed
        self.extra_env = env or {}
        self.keep_home = keep_home
        self.home = None
        self.display = None
        self.bus_address = None
        self.procs = []
        self.fcitx = None
        self.bus = None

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
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.send_signal(signal.SIGTERM)
                try:
                    proc.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        self.procs = []
        if self.home and not self.keep_home:
            shutil.rmtree(self.home, ignore_errors=True)

    def _prepare_home(self):
        fcitx_dir = os.path.join(self.home, ".config", "fcitx")
        os.makedirs(fcitx_dir)
        # User add-on folders: fcitx finds the add-on description and the
        # shared object here, so nothing is installed system-wide.
        for sub in ("addon", "lib", "inputmethod"):
            if os.path.isdir(os.path.join(self.devtree, sub)):
                os.symlink(os.path.join(self.devtree, sub), os.path.join(fcitx_dir, sub))
        with open(os.path.join(fcitx_dir, "profile"), "w") as f:
            f.write("[Profile]\nIMName=kestime\nEnabledIMList=fcitx-keyboard-us:True,kestime:True\n")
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
        read_fd, write_fd = os.pipe()
        proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "640x480x24",
                                 "-nolisten", "tcp"], pass_fds=(write_fd,), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        os.close(write_fd)
        self.procs.append(proc)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        if not number:
            raise SessionError("Xvfb did not start")
        self.display = ":" + number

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
        self.fcitx_log = open(os.path.join(self.home, "fcitx-stdout.log"), "w")
        self.fcitx = subprocess.Popen(["fcitx", "-D"], stdout=self.fcitx_log, stderr=subprocess.STDOUT, env=env)
        self.procs.append(self.fcitx)
        self.service = "org.fcitx.Fcitx-" + self.display.lstrip(":")

        def ready():
            if self.fcitx.poll() is not None:
                raise SessionError("fcitx exited with %s" % self.fcitx.returncode)
            return self.bus.name_has_owner(self.service)

        _wait_for(ready, 20, "fcitx on the bus")
        self.im = dbus.Interface(self.bus.get_object(self.service, "/inputmethod"), "org.fcitx.Fcitx.InputMethod")

    # -- helpers -----------------------------------------------------------
    def path(self, *parts):
        return os.path.join(self.home, *parts)

    def module_log(self):
        try:
            with open(self.path(".cache", "tavrin", "ime", "fcitx-kestime.log"), encoding="utf-8",
                      errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def wait_engine_ready(self, timeout=60):
        """Waits until the start-up thread has finished loading (or failed to)."""
        def done():
            log = self.module_log()
            return "threadFunc | e.LoadResource" in log or "threadFunc | e.Init   ret:-" in log
        _wait_for(done, timeout, "the engine start-up")

    def current_im(self):
        return str(self.im.GetCurrentIM())

    def set_current_im(self, name):
        self.im.SetCurrentIM(name)

    def new_context(self, app="kestime-e2e"):
        return InputContext(self, app)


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
        ctx = GLib.MainContext.default()
        deadline = time.monotonic() + seconds
        while True:
            while ctx.pending():
                ctx.iteration(False)
            if time.monotonic() >= deadline:
                return
            time.sleep(0.01)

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


def parse_candidates(text):
    """'1.你好 2.你会 ' -> ['你好', '你会']."""
    out = []
    for item in text.split(" "):
        if "." in item:
            key, _, word = item.partition(".")
            if key and word:
                out.append(word)
    return out
