#!/usr/bin/python3
"""User-data benchmark: the module in the private fcitx session with user data
of given sizes, built in the engine's own formats (learned words in
"userdict.bin", custom phrases in "usercustom.bin", cloud dictionaries in
"celldcits/"). One session per case, the cases side by side in one table:
start-up (fcitx's create callback to the engine loaded), the daemon's resident
size after typing, the median and worst key, the commit key that writes the
user dictionary (every fifth learned word), the first key after a commit, and
the input reset after the phrase file changed, the key after it and the time
until the changed phrase is offered, and the input reset after another program
replaced the user dictionary with the key after it. Not a test.

    /usr/bin/python3 bench_user_data.py --devtree <build>/fcitx-devtree [--cases words60k,phrases100k]
"""
import argparse
import datetime
import os
import random
import re
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
import kestime_fcitx as kf  # noqa: E402
import user_dictionary  # noqa: E402
from bench_typing import WORDS, BenchSession  # noqa: E402

# Syllables the engine knows; learned words and cloud words are made of them.
SYLLABLES = ("a ai an ang ba bai ban bang bao bei ben bi bian biao bie bin bing bo bu ca cai can cao ce "
             "ceng cha chai chan chang chao che chen cheng chi chong chou chu chuan chuang chui chun ci "
             "cong cu cui cun cuo da dai dan dang dao de deng di dian diao die ding dong dou du duan dui "
             "dun duo e en er fa fan fang fei fen feng fo fu ga gai gan gang gao ge gei gen geng gong gou "
             "gu gua guai guan guang gui gun guo ha hai han hang hao he hei hen heng hong hou hu hua huai "
             "huan huang hui hun huo ji jia jian jiang jiao jie jin jing jiong jiu ju juan jue jun ka kai "
             "kan kang kao ke ken keng kong kou ku kua kuai kuan kuang kui kun kuo la lai lan lang lao le "
             "lei leng li lian liang liao lie lin ling liu long lou lu luan lun luo lv ma mai man mang mao "
             "mei men meng mi mian miao mie min ming mo mou mu na nai nan nang nao ne nei nen neng ni nian "
             "niang niao nie nin ning niu nong nu nuan nuo nv ou pa pai pan pang pao pei pen peng pi pian "
             "piao pie pin ping po pu qi qia qian qiang qiao qie qin qing qiong qiu qu quan que qun ran "
             "rang rao re ren reng ri rong rou ru ruan rui run ruo sa sai san sang sao se sen seng sha "
             "shai shan shang shao she shen sheng shi shou shu shua shuai shuan shuang shui shun shuo si "
             "song sou su suan sui sun suo ta tai tan tang tao te teng ti tian tiao tie ting tong tou tu "
             "tuan tui tun tuo wa wai wan wang wei wen weng wo wu xi xia xian xiang xiao xie xin xing xiong "
             "xiu xu xuan xue xun ya yan yang yao ye yi yin ying yong you yu yuan yue yun za zai zan zang "
             "zao ze zei zen zeng zha zhai zhan zhang zhao zhe zhen zheng zhi zhong zhou zhu zhua zhuai "
             "zhuan zhuang zhui zhun zhuo zi zong zou zu zuan zui zun zuo").split()
CLOUD_WORDS = 2000  # words per cloud dictionary
PHRASE_ABBR = "zdyx"

CASES = {
    "empty": (0, 0, 0),
    "words10k": (10000, 0, 0),
    "words60k": (60000, 0, 0),
    "phrases10k": (0, 10000, 0),
    "phrases100k": (0, 100000, 0),
    "cloud20": (0, 0, 20),
    "cloud100": (0, 0, 100),
}


def random_word(rng, n):
    """n random common characters and n syllables."""
    text = "".join(chr(rng.randrange(0x4E00, 0x9FA5)) for _ in range(n))
    return text, [rng.choice(SYLLABLES) for _ in range(n)]


def userdict_bytes(count, rng):
    """An "ORUD" user dictionary of `count` learned words."""
    entries = {}
    while len(entries) < count:
        text, syllables = random_word(rng, rng.randrange(2, 5))
        entries[(text, "'".join(syllables))] = rng.randrange(1, 6)
    return user_dictionary.userdict_bytes([(t, p, uses) for (t, p), uses in entries.items()])


def phrases_text(count, rng, marker=""):
    lines = ["%s=1,塔文短语%s" % (PHRASE_ABBR, marker)]
    for i in range(count - 1):
        abbr = "".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randrange(2, 6)))
        lines.append("%s=%d,%s" % (abbr, rng.randrange(1, 6), random_word(rng, rng.randrange(2, 8))[0]))
    return "\n".join(lines) + "\n"


def write_phrases(path, text):
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + text.encode("utf-16-le"))


def seed(words, phrases, clouds):
    def write(home):
        rng = random.Random(7)
        tavrin = os.path.join(home, ".config", "tavrin")
        with open(os.path.join(tavrin, "inputmethod.ini"), "w") as f:
            f.write("[common]\nenzh=1\ninput_mode=1\npreliminary_word_num=5\n")
        if words:
            with open(os.path.join(tavrin, "userdict.bin"), "wb") as f:
                f.write(userdict_bytes(words, rng))
        write_phrases(os.path.join(tavrin, "usercustom.bin"), phrases_text(max(phrases, 1), rng))
        if clouds:
            os.makedirs(os.path.join(tavrin, "celldcits"))
        for i in range(clouds):
            with open(os.path.join(tavrin, "celldcits", "%d.bin" % (1000 + i)), "w", encoding="utf-8") as f:
                for _ in range(CLOUD_WORDS):
                    text, syllables = random_word(rng, rng.randrange(2, 5))
                    f.write("%s\t%s\t%d\n" % (text, " ".join(syllables), rng.randrange(1, 1000)))
    return write


LOG_TIME = re.compile(r"^\[(\d\d/\d\d/\d\d-\d\d:\d\d:\d\d) (\d{3})\]")


def log_time(line):
    m = LOG_TIME.match(line)
    if not m:
        return None
    t = datetime.datetime.strptime(m.group(1), "%y/%m/%d-%H:%M:%S")
    return t.timestamp() + int(m.group(2)) / 1000.0


def startup_ms(log):
    """fcitx's create callback to the engine loaded, from the module's log."""
    start = end = None
    for line in log.splitlines():
        if start is None and "FcitxRimeCreate | enter" in line:
            start = log_time(line)
        if kf.ENGINE_LOADED in line:
            end = log_time(line)
    return (end - start) * 1000.0 if start and end else float("nan")


def timed_key(ic, keyval):
    """Milliseconds of one key press as the application waits for it."""
    t0 = time.perf_counter()
    ic.key(keyval)
    return (time.perf_counter() - t0) * 1000.0


def type_words(ic, rounds):
    """Types the word list `rounds` times, each word committed with space.
    Returns every key's time, the commit keys that write the dictionary
    (every fifth) and the first keys after a commit."""
    keys, saving, after_commit = [], [], []
    commits = 0
    for _ in range(rounds):
        for word in WORDS:
            for i, ch in enumerate(word):
                ms = timed_key(ic, ord(ch))
                keys.append(ms)
                if i == 0 and commits:
                    after_commit.append(ms)
            ms = timed_key(ic, kf.KEY_SPACE)
            keys.append(ms)
            commits += 1
            if commits % 5 == 0:
                saving.append(ms)
    ic.take_commits()
    return keys, saving, after_commit


def phrase_resets(session, ic, phrases, count):
    """The input reset after "usercustom.bin" changed, the key after it, and
    the time from the reset until the new phrase is offered."""
    path = session.path(".config", "tavrin", "usercustom.bin")
    rng = random.Random(11)
    resets, keys, offered = [], [], []
    for i in range(count):
        marker = str(i)
        write_phrases(path, phrases_text(max(phrases, 1), rng, marker=marker))
        stamp = time.time() + 10 + i  # a new time to the second each round
        os.utime(path, (stamp, stamp))
        t0 = time.perf_counter()
        ic.reset()
        t1 = time.perf_counter()
        ic.key(ord(PHRASE_ABBR[0]))
        keys.append((time.perf_counter() - t1) * 1000.0)
        resets.append((t1 - t0) * 1000.0)
        ic.key(0xFF1B)
        while "塔文短语" + marker not in offered_for(ic, PHRASE_ABBR):
            if time.perf_counter() - t0 > 30:
                raise RuntimeError("the changed phrase was never offered")
        offered.append((time.perf_counter() - t0) * 1000.0)
    return resets, keys, offered


def dictionary_resets(session, ic, words, count):
    """The input reset after another program replaced "userdict.bin" (an
    account restore), and the key after it."""
    path = session.path(".config", "tavrin", "userdict.bin")
    rng = random.Random(13)
    resets, keys = [], []
    for i in range(count):
        with open(path + ".new", "wb") as f:
            f.write(userdict_bytes(words, rng))
        os.rename(path + ".new", path)
        stamp = time.time() + 20 + i
        os.utime(path, (stamp, stamp))
        t0 = time.perf_counter()
        ic.reset()
        t1 = time.perf_counter()
        ic.key(ord("z"))
        keys.append((time.perf_counter() - t1) * 1000.0)
        resets.append((t1 - t0) * 1000.0)
        ic.key(0xFF1B)
    return resets, keys


def offered_for(ic, keys):
    ic.type(keys)
    words = list(ic.candidates)
    ic.key(0xFF1B)
    return words


def run_case(devtree, name, sizes, rounds):
    words, phrases, clouds = sizes
    with BenchSession(devtree, ["fcitx-keyboard-us", "kestime"], "kestime", True, False,
                      seed=seed(words, phrases, clouds)) as session:
        session.wait_engine_ready(timeout=300)
        ic = session.new_context("bench")
        type_words(ic, 1)  # warm-up
        keys, saving, after_commit = type_words(ic, rounds)
        resets, reset_keys, offered = phrase_resets(session, ic, phrases, 5)
        dict_resets, dict_keys = dictionary_resets(session, ic, words, 5)
        ic.pump(0.3)
        return {
            "case": name,
            "start ms": startup_ms(session.module_log()),
            "RSS MB": session.resident_kb() / 1024.0,
            "key med": statistics.median(keys),
            "key max": max(keys),
            "save key med": statistics.median(saving),
            "save key max": max(saving),
            "after commit med": statistics.median(after_commit),
            "after commit max": max(after_commit),
            "reset med": statistics.median(resets),
            "reset max": max(resets),
            "key after med": statistics.median(reset_keys),
            "key after max": max(reset_keys),
            "phrase in med": statistics.median(offered),
            "dict reset med": statistics.median(dict_resets),
            "dict key max": max(dict_keys),
            "keys": len(keys),
        }


def print_table(rows):
    columns = list(rows[0].keys())
    print("  ".join("%12s" % c for c in columns))
    for r in rows:
        print("  ".join("%12s" % (r[c] if isinstance(r[c], (str, int)) else "%.1f" % r[c]) for c in columns))
    print("times in ms (keys: a D-Bus key press as the application waits for it); "
          "reset: the input reset after the phrase file changed; key after: the key after it; "
          "phrase in: from that reset until the changed phrase is offered; "
          "dict reset: the input reset after userdict.bin was replaced; dict key: the key after it")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--devtree", required=True)
    parser.add_argument("--cases", default=",".join(CASES), help="comma-separated, of: " + ", ".join(CASES))
    parser.add_argument("--rounds", type=int, default=3, help="times the word list is typed")
    args = parser.parse_args()
    rows = []
    for name in args.cases.split(","):
        rows.append(run_case(args.devtree, name, CASES[name], args.rounds))
        print("done: %s" % name, file=sys.stderr)
    print_table(rows)
    return 0


if __name__ == "__main__":
    sys.exit(main())
