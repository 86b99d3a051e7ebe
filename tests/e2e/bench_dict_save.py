#!/usr/bin/python3
"""Dictionary-save benchmark: a fast typist learning words in the real fcitx
with the module, every key timed as the application waits for it, while the
module writes the user dictionary at every fifth learned word. Cases:

  rename300, rename1000  renames onto "userdict.bin" take 300 ms / 1 s
  stat20                 a stat of "userdict.bin" or "usercustom.bin" takes 20 ms
  full-engine-order      60,000 learned words (the cap), listed as the engine writes them
  full-other-order       the same number listed in another program's order

The full cases type the word list --full-rounds times, past the 512 changed
words after which the engine rebuilds its search index of the learned words.

The slow disk is a preloaded shim in fcitx (slow_user_files.c). With
--before-devtree each case runs on that build first, then on --devtree, so
both stand side by side in one table. Expected: no key over 50 ms, and the
commit that saves within 2x a commit that does not. Not a test.

    cmake -S . -B build-bench -G Ninja -DKESTIME_TESTS=ON -DKESTIME_BENCHMARKS=ON \\
        -DKESTIME_BENCH_BEFORE_DEVTREE=<older build>/fcitx-devtree
    cmake --build build-bench --target fcitx_dict_save_bench

or by hand:

    /usr/bin/python3 bench_dict_save.py --devtree <build>/fcitx-devtree --shim <build>/tests/e2e/libslow_user_files.so
        [--before-devtree <older build>/fcitx-devtree] [--cases rename300,full-other-order] [--rounds N]
        [--full-rounds N] [--gap-ms N]
"""
import argparse
import os
import random
import statistics
import struct
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
import kestime_fcitx as kf  # noqa: E402
import user_dictionary  # noqa: E402
from bench_typing import WORDS, BenchSession  # noqa: E402
from bench_user_data import random_word, seed  # noqa: E402

FULL = 60000  # the engine's cap on learned words

# name: (learned words in "userdict.bin", their order, slow rename ms, slow stat ms)
CASES = {
    "rename300": (0, None, 300, 0),
    "rename1000": (0, None, 1000, 0),
    "stat20": (0, None, 0, 20),
    "full-engine-order": (FULL, "engine", 0, 0),
    "full-other-order": (FULL, "other", 0, 0),
}


def userdict_in_order(count, order, rng):
    """An "ORUD" dictionary of `count` words: in the engine's order (text
    order, as it writes them) or shuffled, with uses and last-use ticks as
    another program might have left them."""
    if order == "engine":
        return None  # bench_user_data's seed writes it in the engine's order
    entries = {}
    while len(entries) < count:
        text, syllables = random_word(rng, rng.randrange(2, 5))
        entries[(text, "'".join(syllables))] = rng.randrange(1, 6)
    items = list(entries.items())
    rng.shuffle(items)
    out = bytearray(b"ORUD" + struct.pack("<III", 1, 10 * count, count))
    for (text, pinyin), uses in items:
        units = text.encode("utf-16-le")
        out += struct.pack("<IIB", uses, rng.randrange(1, 10 * count), len(units) // 2) + units
        out += struct.pack("<B", len(pinyin)) + pinyin.encode("ascii")
    return bytes(out + struct.pack("<I", user_dictionary.fnv1a(out)))


def seed_case(words, order):
    if order != "other":
        return seed(words, 0, 0)
    base = seed(0, 0, 0)

    def write(home):
        base(home)
        with open(os.path.join(home, ".config", "tavrin", "userdict.bin"), "wb") as f:
            f.write(userdict_in_order(words, order, random.Random(7)))
    return write


def timed_key(ic, keyval):
    t0 = time.perf_counter()
    ic.key(keyval)
    return (time.perf_counter() - t0) * 1000.0


def type_words(ic, rounds, gap_s):
    """Types the word list `rounds` times, each word committed with space, a
    pause of `gap_s` before each key. Returns every key's time by kind."""
    times = {"key": [], "commit": [], "saving commit": [], "after save": []}
    commits = 0
    for _ in range(rounds):
        for word in WORDS:
            for i, ch in enumerate(word):
                time.sleep(gap_s)
                ms = timed_key(ic, ord(ch))
                times["key"].append(ms)
                if i == 0 and commits and commits % 5 == 0:
                    times["after save"].append(ms)
            time.sleep(gap_s)
            ms = timed_key(ic, kf.KEY_SPACE)
            times["key"].append(ms)
            commits += 1
            times["saving commit" if commits % 5 == 0 else "commit"].append(ms)
    ic.take_commits()
    return times


def p95(values):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(0.95 * (len(ordered) - 1))))]


def run_case(devtree, shim, name, rounds, gap_s):
    words, order, rename_ms, stat_ms = CASES[name]
    session = BenchSession(devtree, ["fcitx-keyboard-us", "kestime"], "kestime", True, False,
                           seed=seed_case(words, order))
    if rename_ms or stat_ms:
        session.extra_env = {"LD_PRELOAD": shim, "KESTIME_SLOW_RENAME_MS": str(rename_ms),
                             "KESTIME_SLOW_STAT_MS": str(stat_ms)}
    with session:
        session.wait_engine_ready(timeout=300)
        ic = session.new_context("bench")
        type_words(ic, 1, gap_s)  # warm-up: 25 commits, so the count of five starts again
        times = type_words(ic, rounds, gap_s)
        ic.pump(0.5)
        rss = session.resident_kb() / 1024.0
    every = times["key"]
    return {
        "key med": statistics.median(every),
        "key p95": p95(every),
        "key max": max(every),
        ">50ms": sum(1 for t in every if t > 50),
        "commit med": statistics.median(times["commit"]),
        "commit p95": p95(times["commit"]),
        "save med": statistics.median(times["saving commit"]),
        "save p95": p95(times["saving commit"]),
        "save max": max(times["saving commit"]),
        "save/commit": statistics.median(times["saving commit"]) / statistics.median(times["commit"]),
        "next med": statistics.median(times["after save"]),
        "next max": max(times["after save"]),
        "RSS MB": rss,
        "keys": len(every),
    }


def print_table(rows):
    columns = ["case", "build"] + [c for c in rows[0] if c not in ("case", "build")]
    print("  ".join("%17s" % c if i == 0 else "%11s" % c for i, c in enumerate(columns)))
    for r in rows:
        cells = []
        for i, c in enumerate(columns):
            v = r[c]
            text = v if isinstance(v, (str, int)) else ("%.2f" % v if c == "save/commit" else "%.1f" % v)
            cells.append("%17s" % text if i == 0 else "%11s" % text)
        print("  ".join(cells))
    print("times in ms of a key press as the application waits for it over D-Bus; commit: a space that "
          "commits and does not save; save: the space that writes the user dictionary (every fifth "
          "learned word); next: the first key after it; >50ms: keys over 50 ms; RSS: fcitx's resident size "
          "after typing")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--devtree", required=True)
    parser.add_argument("--before-devtree", default="", help="an older build's fcitx-devtree, run first")
    parser.add_argument("--shim", required=True, help="the built slow_user_files shared object")
    parser.add_argument("--cases", default=",".join(CASES), help="comma-separated, of: " + ", ".join(CASES))
    parser.add_argument("--rounds", type=int, default=2, help="times the word list is typed")
    parser.add_argument("--full-rounds", type=int, default=22, help="the same with a full dictionary")
    parser.add_argument("--gap-ms", type=int, default=40, help="pause before each key (a fast typist)")
    args = parser.parse_args()
    builds = ([("before", args.before_devtree)] if args.before_devtree else []) + [("now", args.devtree)]
    rows = []
    for name in args.cases.split(","):
        for build, devtree in builds:
            row = {"case": name, "build": build}
            rounds = args.full_rounds if CASES[name][0] else args.rounds
            row.update(run_case(devtree, os.path.abspath(args.shim), name, rounds, args.gap_ms / 1000.0))
            rows.append(row)
            print("done: %s, %s" % (name, build), file=sys.stderr)
    print_table(rows)
    return 0


if __name__ == "__main__":
    sys.exit(main())
