#!/usr/bin/python3
"""Stress probe, not a test: another program (an account restore) renames its
user dictionary over "userdict.bin" at random moments while words are learned
as fast as the D-Bus client types them, half of the times within the second of
the file it replaces. After each round (more words learned, so that the module
saves) the file must still hold the replacement's own word; the probe counts
the rounds where the module wrote over it, and checks the last one again after
SIGTERM. Prints the count; it must be 0.

    /usr/bin/python3 probe_userdict_replace.py --devtree <build>/fcitx-devtree [--rounds 40]
"""
import argparse
import os
import random
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
import kestime_fcitx as kf  # noqa: E402
import session_test as st  # noqa: E402
import user_dictionary  # noqa: E402

KEYS = ["shi", "ma", "ta", "li", "yi", "hao", "de", "zai", "wo", "ni"]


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
    return chr(0x5B00 + i % 0x80) + chr(0x5B80 + i // 0x80)


def kept(path, word):
    with open(path, "rb") as f:
        texts = user_dictionary.userdict_texts(f.read())
    return texts is not None and word in texts


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--devtree", required=True)
    parser.add_argument("--rounds", type=int, default=40)
    parser.add_argument("--words", type=int, default=12, help="words learned while the file is replaced")
    args = parser.parse_args()
    rng = random.Random(5)

    def seed(home):
        st.write_settings(home, "[common]\nenzh=1\ninput_mode=1\npreliminary_word_num=5\n")

    lost = 0
    with kf.FcitxSession(args.devtree, seed=seed) as s:
        s.wait_engine_ready()
        ic = s.new_context("probe")
        path = s.path(".config", "tavrin", "userdict.bin")
        learn(ic, 5, rng)
        started = time.perf_counter()
        for i in range(args.rounds):
            data = user_dictionary.userdict_bytes([(their_word(i), "biao'zhi", 3)])
            timer = threading.Timer(rng.uniform(0, 0.3), replace, (path, data, i % 2 == 0))
            timer.start()
            learn(ic, args.words, rng)
            timer.join()
            learn(ic, 5, rng)  # a save after the replacement was read
            ic.reset()
            ic.pump(0.2)
            if not kept(path, their_word(i)):
                lost += 1
                print("round %d: the replacement was written over" % i, file=sys.stderr)
        learned = (args.rounds * (args.words + 5) + 5) / (time.perf_counter() - started)
        s.end_fcitx()
        if not kept(path, their_word(args.rounds - 1)):
            lost += 1
            print("the last replacement was written over at SIGTERM", file=sys.stderr)
    print("%d replacements while learning (%.0f words/s): %d lost" % (args.rounds, learned, lost))
    return 1 if lost else 0


if __name__ == "__main__":
    sys.exit(main())
