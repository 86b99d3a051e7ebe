#!/usr/bin/python3
"""Typing benchmark: pinyin strings typed through the same D-Bus client as
the end-to-end test, into the Kestime module and into fcitx-googlepinyin in
the same fcitx session (and into fcitx's own keyboard layout: the cost of
D-Bus and fcitx alone). Prints milliseconds per key and the ratio, then what
each input method adds to the fcitx daemon's resident size: a second session
without the module gives the daemon's size before and after typing with
fcitx-googlepinyin. Not a test.
"""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
import kestime_fcitx as kf  # noqa: E402

WORDS = ["nihao", "shijie", "zhongguo", "women", "pengyou", "xiexie", "jintian", "tianqi", "hen", "hao",
         "diannao", "shurufa", "zhongwen", "xuexi", "gongzuo", "kaixin", "mingtian", "jian", "zaijian", "wenti",
         "womenyiqiqu", "zhegewentihenzhongyao", "jintiantianqibucuo", "dajiahao", "xiexienidebangzhu"]
GOOGLE = "googlepinyin"


class BenchSession(kf.FcitxSession):
    """A session whose profile enables the given input methods; without the
    module, the build tree's add-on folders are left out. `seed(home)` writes
    user files before fcitx starts."""

    def __init__(self, devtree, ims, current, with_module, with_google, seed=None):
        super().__init__(devtree, seed=seed)
        self.ims = ims
        self.current = current
        self.with_module = with_module
        self.with_google = with_google

    def _prepare_home(self):
        fcitx_dir = os.path.join(self.home, ".config", "fcitx")
        addon_dir = os.path.join(fcitx_dir, "addon")
        os.makedirs(addon_dir)
        if self.with_module:
            for sub in ("lib", "inputmethod"):
                if os.path.isdir(os.path.join(self.devtree, sub)):
                    os.symlink(os.path.join(self.devtree, sub), os.path.join(fcitx_dir, sub))
            for name in os.listdir(os.path.join(self.devtree, "addon")):
                os.symlink(os.path.join(self.devtree, "addon", name), os.path.join(addon_dir, name))
        if not self.with_google:
            # A user add-on description of the same name overrides the system's.
            with open(os.path.join(addon_dir, "fcitx-googlepinyin.conf"), "w") as f:
                f.write("[Addon]\nName=fcitx-googlepinyin\nCategory=InputMethod\nEnabled=False\n"
                        "Library=fcitx-googlepinyin.so\nType=SharedLibrary\n")
        with open(os.path.join(fcitx_dir, "profile"), "w") as f:
            f.write("[Profile]\nIMName=%s\nEnabledIMList=%s\n"
                    % (self.current, ",".join("%s:True" % im for im in self.ims)))
        with open(os.path.join(fcitx_dir, "config"), "w") as f:
            f.write(kf.FCITX_CONFIG)
        os.makedirs(os.path.join(self.home, ".config", "tavrin"), exist_ok=True)
        if self.seed:
            self.seed(self.home)

    def resident_kb(self):
        with open("/proc/%d/status" % self.fcitx.pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
        return -1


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


def switch(session, ic, im):
    session.set_current_im(im)
    ic.pump(0.3)
    if session.current_im() != im:
        raise kf.SessionError("cannot switch to %s" % im)


def timed(session, ic, im, count, rounds):
    """The best of a few rounds: the machine's other work only adds time."""
    switch(session, ic, im)
    type_all(ic, 50)  # warm-up: caches, D-Bus connection
    best, keys = None, 0
    for _ in range(rounds):
        ms, keys = type_all(ic, count)
        best = ms if best is None else min(best, ms)
    return best, keys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--devtree", required=True)
    parser.add_argument("--strings", type=int, default=1000)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()

    # Latency: both input methods in one session, typed in turns.
    ims = ["fcitx-keyboard-us", "kestime", GOOGLE]
    with BenchSession(args.devtree, ims, "kestime", True, True) as session:
        session.wait_engine_ready()
        ic = session.new_context("bench")
        module_ms, keys = timed(session, ic, "kestime", args.strings, args.rounds)
        google_ms, _ = timed(session, ic, GOOGLE, args.strings, args.rounds)
        floor_ms, _ = timed(session, ic, "fcitx-keyboard-us", args.strings, args.rounds)

    # Memory: the daemon alone, then with each input method loaded and typed.
    def resident(ims, current, with_module, with_google):
        with BenchSession(args.devtree, ims, current, with_module, with_google) as session:
            if with_module:
                session.wait_engine_ready()
            ic = session.new_context("bench")
            if current != "fcitx-keyboard-us":
                switch(session, ic, current)
            type_all(ic, args.strings)
            ic.pump(0.3)
            return session.resident_kb()

    base_rss = resident(["fcitx-keyboard-us"], "fcitx-keyboard-us", False, False)
    module_rss = resident(["fcitx-keyboard-us", "kestime"], "kestime", True, False)
    google_rss = resident(["fcitx-keyboard-us", GOOGLE], GOOGLE, False, True)

    print("keys typed per round: %d (best of %d rounds)" % (keys, args.rounds))
    print("kestime module:      %.3f ms/key" % module_ms)
    print("fcitx-googlepinyin:  %.3f ms/key" % google_ms)
    print("ratio module/google: %.2f" % (module_ms / google_ms if google_ms > 0 else float("nan")))
    print("keyboard layout:     %.3f ms/key (D-Bus and fcitx alone)" % floor_ms)
    print("fcitx daemon resident, alone: %d kB" % base_rss)
    print("  kestime module adds:     %+d kB (loaded, after typing)" % (module_rss - base_rss))
    print("  fcitx-googlepinyin adds: %+d kB (loaded, after typing)" % (google_rss - base_rss))
    print("  module minus google:     %+d kB" % (module_rss - google_rss))
    return 0


if __name__ == "__main__":
    sys.exit(main())
