#!/usr/bin/python3
"""Stress probe, not a test: another program (an account restore) renames its
user dictionary over "userdict.bin" while words are learned as fast as the
D-Bus client types them. After each round (more words learned, so that the
module saves) the file must still hold the replacement's own word; the probe
counts the rounds where the module wrote over it, and checks the last one
again after SIGTERM. Prints the count; it must be 0.

--when random renames at random moments, half of the times within the second
of the file it replaces; --when close renames at the moment each save closes
its temporary file (seen through inotify), just before the module lands it,
for --seconds of learning.

    /usr/bin/python3 probe_userdict_replace.py --devtree <build>/fcitx-devtree \
        [--when random --rounds 40 | --when close --seconds 60]
"""
import argparse
import ctypes
import os
import random
import select
import struct
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
import kestime_fcitx as kf  # noqa: E402
import session_test as st  # noqa: E402
import user_dictionary  # noqa: E402

KEYS = ["shi", "ma", "ta", "li", "yi", "hao", "de", "zai", "wo", "ni"]
IN_CLOSE_WRITE = 0x8


def replace(path, data, within_second):
    tmp = path + ".restored"
    with open(tmp, "wb") as f:
        f.write(data)
    if within_second and os.path.exists(path):
        ns = os.stat(path).st_mtime_ns
        ns = ns - 1 if ns % 1000000000 else ns + 1
        os.utime(tmp, ns=(ns, ns))
    os.rename(tmp, path)


def learn(ic, count, rng):
    for _ in range(count):
        ic.type(rng.choice(KEYS))
        ic.key(ord("2"))
    ic.take_commits()


def their_word(i):
    return chr(0x5B00 + i % 0x80) + chr(0x5B80 + i // 0x80 % 0x80)


def their_bytes(i):
    return user_dictionary.userdict_bytes([(their_word(i), "biao'zhi", 3)])


def kept(path, word):
    try:
        with open(path, "rb") as f:
            texts = user_dictionary.userdict_texts(f.read())
    except FileNotFoundError:
        return False
    return texts is not None and word in texts


class CloseTrigger:
    """Renames the armed replacement over the dictionary as soon as a save of
    the module closes its temporary file beside it."""

    def __init__(self, path):
        self.path = path
        self.prefix = os.path.basename(path) + ".tmp."
        self.libc = ctypes.CDLL("libc.so.6", use_errno=True)
        self.fd = self.libc.inotify_init1(os.O_CLOEXEC)
        if self.fd < 0 or self.libc.inotify_add_watch(self.fd, os.path.dirname(path).encode(), IN_CLOSE_WRITE) < 0:
            raise OSError(ctypes.get_errno(), "inotify")
        self.tmp = path + ".restored"
        self.armed = threading.Event()
        self.fired = threading.Event()
        self.stop = False
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def arm(self, data):
        with open(self.tmp, "wb") as f:
            f.write(data)
        self.fired.clear()
        self.armed.set()

    def _run(self):
        while not self.stop:
            if not select.select([self.fd], [], [], 0.1)[0]:
                continue
            buf = os.read(self.fd, 65536)
            at = 0
            while at < len(buf):
                _, mask, _, length = struct.unpack_from("iIII", buf, at)
                name = buf[at + 16:at + 16 + length].rstrip(b"\0").decode(errors="replace")
                at += 16 + length
                if mask & IN_CLOSE_WRITE and name.startswith(self.prefix) and self.armed.is_set():
                    os.rename(self.tmp, self.path)
                    self.armed.clear()
                    self.fired.set()

    def close(self):
        self.stop = True
        self.thread.join()
        os.close(self.fd)


def settle(ic):
    """An input reset, then time for a save under way to land."""
    ic.reset()
    ic.pump(0.2)


def random_rounds(ic, path, args, rng):
    lost = 0
    for i in range(args.rounds):
        timer = threading.Timer(rng.uniform(0, 0.3), replace, (path, their_bytes(i), i % 2 == 0))
        timer.start()
        learn(ic, args.words, rng)
        timer.join()
        learn(ic, 5, rng)  # a save after the replacement was read
        settle(ic)
        if not kept(path, their_word(i)):
            lost += 1
            print("round %d: the replacement was written over" % i, file=sys.stderr)
    return args.rounds, lost


def close_rounds(ic, path, args, rng):
    trigger = CloseTrigger(path)
    lost = rounds = missed = 0
    deadline = time.monotonic() + args.seconds
    try:
        while time.monotonic() < deadline:
            trigger.arm(their_bytes(rounds))
            for _ in range(2 * 5):  # up to two saves' worth of words
                learn(ic, 1, rng)
                if trigger.fired.wait(0.0):
                    break
            if not trigger.fired.wait(2.0):
                trigger.armed.clear()
                missed += 1
                continue
            learn(ic, 5, rng)  # a save after the replacement was read
            settle(ic)
            if not kept(path, their_word(rounds)):
                lost += 1
                print("round %d: the replacement was written over" % rounds, file=sys.stderr)
            rounds += 1
    finally:
        trigger.close()
    if missed:
        print("%d rounds saw no save close its file" % missed, file=sys.stderr)
    return rounds, lost


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--devtree", required=True)
    parser.add_argument("--when", choices=("random", "close"), default="random")
    parser.add_argument("--rounds", type=int, default=40, help="with --when random")
    parser.add_argument("--seconds", type=float, default=60, help="with --when close")
    parser.add_argument("--words", type=int, default=12, help="words learned while the file is replaced")
    args = parser.parse_args()
    rng = random.Random(5)

    def seed(home):
        st.write_settings(home, "[common]\nenzh=1\ninput_mode=1\npreliminary_word_num=5\n")

    with kf.FcitxSession(args.devtree, seed=seed) as s:
        s.wait_engine_ready()
        ic = s.new_context("probe")
        path = s.path(".config", "tavrin", "userdict.bin")
        learn(ic, 5, rng)
        settle(ic)
        started = time.perf_counter()
        run = close_rounds if args.when == "close" else random_rounds
        rounds, lost = run(ic, path, args, rng)
        elapsed = time.perf_counter() - started
        s.end_fcitx()
        if rounds and not kept(path, their_word(rounds - 1)):
            lost += 1
            print("the last replacement was written over at SIGTERM", file=sys.stderr)
    print("%d replacements while learning for %.0f s (%s): %d written over" % (rounds, elapsed, args.when, lost))
    return 1 if lost else 0


if __name__ == "__main__":
    sys.exit(main())
