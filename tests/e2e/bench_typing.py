#!/usr/bin/python3
"""Typing benchmark: a few thousand pinyin strings typed through the same
D-Bus client as the end-to-end test, once into the Kestime module and once
into fcitx's own keyboard layout (the cost of D-Bus and fcitx alone).
Prints milliseconds per key for both and their ratio. Not a test.
"""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kestime_fcitx as kf  # noqa: E402

WORDS = ["nihao", "shijie", "zhongguo", "women", "pengyou", "xiexie", "jintian", "tianqi", "hen", "hao",
         "diannao", "shurufa", "zhongwen", "xuexi", "gongzuo", "kaixin", "mingtian", "jian", "zaijian", "wenti"]


def type_all(ic, count):
    keys = 0
    start = time.perf_counter()
    for i in range(count):
        word = WORDS[i % len(WORDS)]
        ic.type(word)
        ic.key(kf.KEY_SPACE)
        keys += len(word) + 1
    elapsed = time.perf_counter() - start
    ic.take_commits()
    return elapsed * 1000.0 / keys, keys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--devtree", required=True)
    parser.add_argument("--strings", type=int, default=2000)
    args = parser.parse_args()
    with kf.FcitxSession(args.devtree) as session:
        session.wait_engine_ready()
        ic = session.new_context("bench")
        type_all(ic, 50)  # warm-up: engine caches, D-Bus connection
        module_ms, keys = type_all(ic, args.strings)
        session.set_current_im("fcitx-keyboard-us")
        ic.pump(0.2)
        floor_ms, _ = type_all(ic, args.strings)
    print("keys typed per run: %d" % keys)
    print("kestime module:      %.3f ms/key" % module_ms)
    print("keyboard layout:     %.3f ms/key (D-Bus and fcitx alone)" % floor_ms)
    print("ratio module/floor:  %.2f" % (module_ms / floor_ms if floor_ms > 0 else float("nan")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
