#!/usr/bin/python3
"""Start-up memory benchmark: fcitx's resident size once the module has
loaded its engine, with a 60,000-word user dictionary and nothing left of a
stopped login or logout (the usual start), over several starts, and whether
fcitx maps Qt or ICU. With --before-devtree an older build's module starts
in turn with this one, start by start, so both stand side by side under the
same load. Not a test.

    cmake -S . -B build-bench -G Ninja -DKESTIME_TESTS=ON -DKESTIME_BENCHMARKS=ON \\
        -DKESTIME_BENCH_BEFORE_DEVTREE=<older build>/fcitx-devtree
    cmake --build build-bench --target fcitx_start_memory_bench

or by hand:

    /usr/bin/python3 bench_start_memory.py --devtree <build>/fcitx-devtree
        [--before-devtree <older build>/fcitx-devtree] [--starts N]
"""
import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
import kestime_fcitx as kf  # noqa: E402
from bench_typing import BenchSession  # noqa: E402
from bench_user_data import seed  # noqa: E402

WORDS = 60000
# What settles after the engine's load (the panel server's threads, the
# first allocations of the typing path) is in the figure.
SETTLE_S = 2.0


def one_start(devtree):
    """fcitx's resident size in MB once the engine is loaded, and the Qt and
    ICU libraries it maps."""
    with BenchSession(devtree, ["fcitx-keyboard-us", "kestime"], "kestime", True, False,
                      seed=seed(WORDS, 0, 0)) as session:
        session.wait_engine_ready(timeout=300)
        time.sleep(SETTLE_S)
        return session.resident_kb() / 1024.0, kf.mapped_files(session.fcitx.pid, ("libQt5", "libicu"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--devtree", required=True)
    parser.add_argument("--before-devtree", default="", help="an older build's fcitx-devtree, started in turn")
    parser.add_argument("--starts", type=int, default=8)
    args = parser.parse_args()
    builds = ([("before", args.before_devtree)] if args.before_devtree else []) + [("now", args.devtree)]
    sizes = {name: [] for name, _ in builds}
    libraries = {}
    for i in range(args.starts):
        for name, devtree in builds:
            mb, libs = one_start(devtree)
            sizes[name].append(mb)
            libraries[name] = libs
            print("start %d %s: %.1f MB" % (i + 1, name, mb), file=sys.stderr)
    print("%-8s %8s %8s %8s  %s" % ("build", "median", "min", "max", "Qt and ICU mapped"))
    for name, _ in builds:
        s = sizes[name]
        print("%-8s %8.1f %8.1f %8.1f  %s" % (name, statistics.median(s), min(s), max(s),
                                               " ".join(libraries[name]) or "none"))
    print("fcitx's resident size in MB after the engine loaded %d learned words, %d starts each"
          % (WORDS, args.starts))
    return 0


if __name__ == "__main__":
    sys.exit(main())
