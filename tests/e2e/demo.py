#!/usr/bin/python3
"""Types text into the Kestime module inside a private headless fcitx and
shows what a user would see: preedit and candidates after every key, then the
committed text. Used by scripts/run-demo.sh.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
import kestime_fcitx as kf  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--devtree", required=True)
    parser.add_argument("text", nargs="?", default="nihao",
                        help="letters to type; a space commits the first candidate")
    args = parser.parse_args()
    text = args.text if args.text.endswith(" ") else args.text + " "
    with kf.FcitxSession(args.devtree) as session:
        session.wait_engine_ready()
        print("fcitx %s, input method: %s" % (session.display, session.current_im()))
        ic = session.new_context("kestime-demo")
        for ch in text:
            label = "space" if ch == " " else ch
            ic.key(kf.KEY_SPACE if ch == " " else ord(ch))
            committed = ic.take_commits()
            if committed:
                print("key %-5s -> committed: %s" % (label, committed))
            else:
                shown = "  ".join("%d.%s" % (i + 1, c) for i, c in enumerate(ic.candidates))
                print("key %-5s -> preedit: %-16s candidates: %s" % (label, ic.preedit, shown))
    return 0


if __name__ == "__main__":
    sys.exit(main())
