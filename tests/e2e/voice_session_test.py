#!/usr/bin/python3
"""End-to-end dictation: the module in the private fcitx session records from
a private PulseAudio whose default source is a pipe; the test speaks espeak-ng's
"hello world" into the pipe. PortAudio reaches the source through ALSA's
default device (the pulse plugin of libasound2-plugins). The voice hotkey
starts dictation; the D-Bus client must receive the words, and the voice
status, read from fcitx's kimpanel signals, must return to idle.
Prints "N passed, N failed".

    /usr/bin/python3 voice_session_test.py --devtree <build>/fcitx-devtree [--preload <sanitizer runtimes>]
"""
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
import kestime_fcitx as kf  # noqa: E402
import session_test as st  # noqa: E402
from session_test import Failure, check  # noqa: E402

SAMPLE_RATE = 16000
# One PortAudio buffer of the module: 1024 frames of 16-bit mono.
CHUNK_BYTES = 2048
CHUNK_SECONDS = CHUNK_BYTES / 2 / SAMPLE_RATE
SPOKEN = "hello world"
# The settings program's default; the module registers it as Ctrl+Shift+Z.
VOICE_HOTKEY_DEFAULT = "Ctrl+Alt+Z"
ENGLISH = "3"
WAIT_SECONDS = 120


def speak(folder, text):
    """Raw 16 kHz mono 16-bit PCM of espeak-ng saying text."""
    wav = os.path.join(folder, "spoken.wav")
    raw = os.path.join(folder, "spoken-16k.raw")
    subprocess.run(["espeak-ng", "-v", "en-us+m3", "-s", "150", "-w", wav, text], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    subprocess.run(["sox", wav, "-r", str(SAMPLE_RATE), "-c", "1", "-b", "16", "-e", "signed-integer", "-L",
                    "-t", "raw", raw], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    with open(raw, "rb") as f:
        return f.read()


class PrivatePulse:
    """A PulseAudio daemon of its own: private runtime folder and HOME, no
    default script (so no hardware, no system modules), a native socket
    without cookie, and a pipe as the default source."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="kestime-e2e-pulse-")
        self.runtime = os.path.join(self.folder, "runtime")
        self.home = os.path.join(self.folder, "home")
        os.makedirs(self.runtime, mode=0o700)
        os.makedirs(self.home, mode=0o700)
        self.socket_path = os.path.join(self.runtime, "native")
        self.pipe_path = os.path.join(self.runtime, "mic")
        self.client_conf = os.path.join(self.folder, "client.conf")
        self.log_path = os.path.join(self.folder, "pulseaudio.log")
        self.proc = None
        self.log = None

    def start(self):
        script = os.path.join(self.folder, "pulse.pa")
        with open(script, "w") as f:
            f.write("load-module module-native-protocol-unix socket=%s auth-anonymous=1\n" % self.socket_path)
            f.write("load-module module-null-sink sink_name=silent\n")
            f.write("load-module module-pipe-source source_name=mic file=%s format=s16le rate=%d channels=1\n"
                    % (self.pipe_path, SAMPLE_RATE))
            f.write("set-default-source mic\n")
        # Clients never start a daemon of their own (for instance in fcitx's HOME).
        with open(self.client_conf, "w") as f:
            f.write("autospawn = no\n")
        env = {k: v for k, v in os.environ.items() if not k.startswith("PULSE_")}
        env.update({"HOME": self.home, "XDG_RUNTIME_DIR": self.runtime,
                    "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
                    "XDG_STATE_HOME": os.path.join(self.home, ".local", "state"),
                    "PULSE_RUNTIME_PATH": os.path.join(self.runtime, "pulse"),
                    "PULSE_STATE_PATH": os.path.join(self.home, "state")})
        self.log = open(self.log_path, "w")
        self.proc = subprocess.Popen(["pulseaudio", "-n", "-F", script, "--daemonize=no", "--exit-idle-time=-1",
                                      "--use-pid-file=no", "--system=no", "--realtime=no", "--high-priority=no",
                                      "--disable-shm=yes", "--log-target=stderr"],
                                     stdout=self.log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, env=env)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise kf.SessionError("pulseaudio exited with %s:\n%s" % (self.proc.returncode, self.output()))
            if self._answers() and os.path.exists(self.pipe_path):
                return
            time.sleep(0.05)
        raise kf.SessionError("pulseaudio did not start:\n" + self.output())

    def _answers(self):
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            s.connect(self.socket_path)
            return True
        except OSError:
            return False
        finally:
            s.close()

    def client_env(self):
        """What a client needs to reach this daemon (and only it)."""
        return {"PULSE_SERVER": "unix:" + self.socket_path, "PULSE_CLIENTCONFIG": self.client_conf}

    def output(self):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def stop(self):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        if self.log:
            self.log.close()
            self.log = None
        shutil.rmtree(self.folder, ignore_errors=True)


class Microphone(threading.Thread):
    """Writes into the pipe source at the pace of a real microphone: silence,
    and the speech once `say` is called. The pipe source only produces what
    is written, so the writing never pauses while the test runs."""

    def __init__(self, pipe_path, speech):
        super().__init__(daemon=True)
        self.pipe_path = pipe_path
        self.speech = speech
        self.said = threading.Event()
        self.finished = threading.Event()
        self.stopping = threading.Event()
        self.error = None

    def say(self):
        self.said.set()

    def run(self):
        silence = b"\0" * CHUNK_BYTES
        spoken = False
        try:
            with open(self.pipe_path, "wb", buffering=0) as pipe:
                next_at = time.monotonic()
                while not self.stopping.is_set():
                    if self.said.is_set() and not spoken:
                        spoken = True
                        chunks = [self.speech[i:i + CHUNK_BYTES] for i in range(0, len(self.speech), CHUNK_BYTES)]
                        chunks[-1] += b"\0" * (CHUNK_BYTES - len(chunks[-1]))
                        for chunk in chunks:
                            next_at = self._write(pipe, chunk, next_at)
                        self.finished.set()
                    else:
                        next_at = self._write(pipe, silence, next_at)
        except Exception as exc:  # reported by the test
            self.error = exc

    def _write(self, pipe, chunk, next_at):
        pipe.write(chunk)
        next_at += CHUNK_SECONDS
        delay = next_at - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        return next_at

    def stop(self):
        self.stopping.set()
        self.join(timeout=10)


class VoiceSession(kf.PanelSession):
    """The fcitx session with the test standing in for a kimpanel on the bus."""

    def voice_statuses(self):
        """Short texts of the voice button, in the order fcitx sent them:
        "/Fcitx/kestime-voice:<short>:<icon>:<long>..." -> <short>."""
        prefix = "/Fcitx/kestime-voice:"
        return [p[len(prefix):].split(":", 1)[0] for p in self.properties if p.startswith(prefix)]


def seed_user_files(home):
    st.write_settings(home, "[common]\nenzh=1\ninput_mode=1\n"
                      "[speech]\nspeech_language=%s\n"
                      "[shortcut]\nspeech_shortcut_enable=true\nspeech_shortcut_value=%s\n"
                      % (ENGLISH, VOICE_HOTKEY_DEFAULT))


def wait_until(ic, predicate, what, timeout=WAIT_SECONDS, describe=None):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        ic.pump(0.05)
        if predicate():
            return
    raise Failure("timed out waiting for %s%s" % (what, (" (%r)" % (describe(),)) if describe else ""))


def heard(text):
    return "hello" in text or "world" in text


def dictation_by_hotkey(session, ic, mic):
    hotkey = st.read_settings(session).get("shortcut", "speech_shortcut_value")
    check(hotkey == "Ctrl+Shift+Z", "voice hotkey in inputmethod.ini: %r" % hotkey)
    # An input reset makes this input method current and shows its buttons.
    ic.reset()
    check(ic.key(ord("Z"), kf.STATE_CTRL | kf.STATE_SHIFT), "the voice hotkey is consumed")

    def shown(status):
        session.announce_panel()
        ic.pump(0.2)
        statuses = session.voice_statuses()
        return statuses and statuses[-1] == status

    wait_until(ic, lambda: shown("voiceworking"), "the voice status 'voiceworking'", describe=session.voice_statuses)
    mic.say()
    wait_until(ic, lambda: heard("".join(ic.commits)), "the spoken words committed",
               describe=lambda: (ic.commits, ic.preedit))
    check(mic.error is None, "writing the pipe: %s" % mic.error)
    wait_until(ic, lambda: shown("voiceidle"), "the voice status back to idle", describe=session.voice_statuses)
    text = "".join(ic.commits)
    check(heard(text), "committed text %r holds hello or world" % text)
    shown_in_order = [t for i, t in enumerate(session.voice_statuses()) if i == 0 or session.voice_statuses()[i - 1] != t]
    print("committed: %r; voice statuses: %r" % (text, shown_in_order))


def main():
    args = st.arg_parser(gui=False).parse_args()
    # The microphone is PulseAudio here, never a file.
    os.environ.pop("KESTIME_VOICE_WAV", None)
    # As a default build runs: no reachability probe host, dictation needs none.
    os.environ.pop("KESTIME_PROBE_HOST", None)
    passed = failed = 0
    pulse = PrivatePulse()
    mic = None
    work = tempfile.mkdtemp(prefix="kestime-e2e-voice-")
    try:
        speech = speak(work, SPOKEN)
        pulse.start()
        mic = Microphone(pulse.pipe_path, speech)
        mic.start()
        env = dict(pulse.client_env())
        env.update(st.fcitx_env(args.preload))
        with VoiceSession(args.devtree, seed=seed_user_files, env=env, keep_home=args.keep_home) as session:
            session.wait_engine_ready()
            ic = session.new_context("kestime-voice-e2e")
            tally = st.run_cases([dictation_by_hotkey], lambda fn: fn(session, ic, mic))
            passed, failed = tally.passed, tally.failed
            if failed:
                st.print_tail("module log (tail)", session.module_log(), 60)
                with open(session.path("fcitx-stdout.log"), encoding="utf-8", errors="replace") as f:
                    st.print_tail("fcitx output (tail)", f.read(), 40)
                st.print_tail("pulseaudio (tail)", pulse.output(), 20)
            failed += st.fcitx_exited(session)
    except (kf.SessionError, subprocess.CalledProcessError) as exc:
        detail = exc.stderr.decode(errors="replace") if getattr(exc, "stderr", None) else ""
        print("FAIL session: %s %s" % (exc, detail))
        passed, failed = 0, 1
    finally:
        if mic is not None:
            mic.stop()
        pulse.stop()
        shutil.rmtree(work, ignore_errors=True)
    return st.summary(passed, failed)


if __name__ == "__main__":
    sys.exit(main())
