#!/usr/bin/python3
"""Converts dictionary sources into the Orrery engine's resource formats.

Sources are the Debian packages' tables (rime-data-pinyin-simp, rime-data-wubi,
rime-data-stroke, OpenCC's tables exported as text) or the small fixtures the
tests use, which follow the same column layout. Formats are described in the
engine's headers (lexicon_format.h, code_table.h, trad_simple.h, ...).

    build_resources.py pinyin   --dict D --out-dir DIR [--uncommon-below N]
    build_resources.py wubi     --dict D --out FILE
    build_resources.py stroke   --dict D --weights PINYIN_DICT --out FILE
    build_resources.py tradsimp --st-chars F --st-phrases F --ts-chars F --ts-phrases F --out FILE
    build_resources.py symbols  --in F --out FILE
    build_resources.py static   --out-dir DIR      (english.lit, poem.lit)
    build_resources.py orrcfg   --out FILE
"""

import argparse
import os
import struct
import sys
import tempfile


def write_atomic(path, data):
    """Writes next to the target, then renames, so a failed build leaves no half file."""
    folder = os.path.dirname(os.path.abspath(path))
    os.makedirs(folder, exist_ok=True)
    fd, tmp = tempfile.mkstemp(dir=folder, prefix=".tmp-")
    with os.fdopen(fd, "wb") as out:
        out.write(data)
    os.chmod(tmp, 0o644)
    os.replace(tmp, path)


def read_table(path):
    """Rows of a tab-separated table; a rime dictionary's YAML header (up to '...') is skipped."""
    rows = []
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    if any(line.strip() == "..." for line in lines[:200]):
        lines = lines[[line.strip() for line in lines].index("...") + 1:]
    for line in lines:
        line = line.rstrip("\r")
        if not line or line.startswith("#"):
            continue
        rows.append(line.split("\t"))
    return rows


def parse_weight(text):
    text = text.strip()
    if text.endswith("%"):
        return int(float(text[:-1]) * 10000)
    try:
        return max(0, min(int(float(text)), 0xFFFFFFFF))
    except ValueError:
        return 0


def utf16(text):
    return text.encode("utf-16-le")


def units(text):
    return len(text.encode("utf-16-le")) // 2


def lexicon_bytes(entries):
    """entries: (text, [syllables], weight)."""
    out = bytearray(b"OLIT" + struct.pack("<II", 1, len(entries)))
    for text, syllables, weight in entries:
        pinyin = "'".join(syllables).encode("ascii")
        out += struct.pack("<IB", weight, units(text)) + utf16(text)
        out += struct.pack("<B", len(pinyin)) + pinyin
    return bytes(out)


def code_table_bytes(entries):
    """entries: (code, text, weight)."""
    out = bytearray(b"OCTB" + struct.pack("<II", 1, len(entries)))
    for code, text, weight in entries:
        out += struct.pack("<IB", weight, len(code)) + code.encode("ascii")
        out += struct.pack("<B", units(text)) + utf16(text)
    return bytes(out)


def usable(text, max_units=255):
    return 0 < units(text) <= max_units


def cmd_pinyin(args):
    words = []
    for row in read_table(args.dict):
        if len(row) < 2:
            continue
        text, pinyin = row[0], row[1]
        weight = parse_weight(row[2]) if len(row) > 2 else 0
        syllables = pinyin.replace("'", " ").split()
        if not syllables or not usable(text) or not all(s.isascii() and s.isalpha() for s in syllables):
            continue
        words.append((text, [s.lower() for s in syllables], weight))
    main = [w for w in words if not (units(w[0]) == 1 and w[2] < args.uncommon_below)]
    uncommon = [w for w in words if units(w[0]) == 1 and w[2] < args.uncommon_below]
    readings = sorted((w for w in words if units(w[0]) == 1), key=lambda w: -w[2])
    out = args.out_dir
    write_atomic(os.path.join(out, "ime.lit"), lexicon_bytes(main))
    write_atomic(os.path.join(out, "ime.non-common.lit"), lexicon_bytes(uncommon))
    write_atomic(os.path.join(out, "error_syllable.lit"), lexicon_bytes(readings))
    syllables = sorted({s for w in words for s in w[1]})
    write_atomic(os.path.join(out, "pinyin.map"), spelling_aliases(syllables).encode())
    write_atomic(os.path.join(out, "pinyin.map.cor"), spelling_corrections(syllables).encode())


def spelling_aliases(syllables):
    """Accepted alternative spellings: u-umlaut typed as v after j, q, x, y; lve for lue."""
    known = set(syllables)
    lines = ["# spelling\tsyllable: alternative spellings the engine accepts"]
    for s in syllables:
        variants = set()
        if s[0] in "jqxy" and len(s) > 1 and s[1] == "u":
            variants.add(s[0] + "v" + s[2:])
        if s in ("lue", "nue"):
            variants.add(s[0] + "ve")
        for v in sorted(variants - known):
            lines.append("%s\t%s" % (v, s))
    return "\n".join(lines) + "\n"


def spelling_corrections(syllables):
    """Common slips: ng typed gn, and the full finals uei, iou, uen for ui, iu, un."""
    known = set(syllables)
    lines = ["# spelling\tsyllable: typing slips the engine corrects"]
    for s in syllables:
        variants = set()
        if s.endswith("ng"):
            variants.add(s[:-2] + "gn")
        for short, full in (("ui", "uei"), ("iu", "iou"), ("un", "uen")):
            if s.endswith(short) and s[0] not in "jqxy":
                variants.add(s[: -len(short)] + full)
        for v in sorted(variants - known):
            lines.append("%s\t%s" % (v, s))
    return "\n".join(lines) + "\n"


def cmd_wubi(args):
    entries = []
    for row in read_table(args.dict):
        if len(row) < 2:
            continue
        text, code = row[0], row[1].strip()
        weight = parse_weight(row[2]) if len(row) > 2 else 0
        if not usable(text, 32) or not (1 <= len(code) <= 4) or not all("a" <= c <= "y" for c in code):
            continue
        entries.append((code, text, weight))
    entries.sort(key=lambda e: (e[0], -e[2]))
    write_atomic(args.out, code_table_bytes(entries))


STROKE_DIGITS = {"h": "1", "s": "2", "p": "3", "n": "4", "z": "5"}


def char_weights(path):
    weights = {}
    for row in read_table(path):
        if len(row) >= 2 and units(row[0]) == 1:
            weights[row[0]] = weights.get(row[0], 0) + (parse_weight(row[2]) if len(row) > 2 else 0)
    return weights


def cmd_stroke(args):
    weights = char_weights(args.weights)
    entries = []
    for row in read_table(args.dict):
        if len(row) < 2 or not usable(row[0], 2):
            continue
        code = row[1].strip()
        if not code or not all(c in STROKE_DIGITS for c in code) or len(code) > 255:
            continue
        digits = "".join(STROKE_DIGITS[c] for c in code)
        entries.append((digits, row[0], min(weights.get(row[0], 0), 0xFFFFFFFF)))
    entries.sort(key=lambda e: (e[0], -e[2]))
    write_atomic(args.out, code_table_bytes(entries))


def opencc_pairs(path):
    """OpenCC text tables: key TAB candidates separated by spaces; the first candidate is used."""
    pairs = []
    for row in read_table(path):
        if len(row) < 2 or not row[1].split():
            continue
        key, value = row[0], row[1].split()[0]
        if usable(key) and usable(value):
            pairs.append((key, value))
    return pairs


def section(pairs):
    out = bytearray(struct.pack("<I", len(pairs)))
    for key, value in pairs:
        out += struct.pack("<B", units(key)) + utf16(key) + struct.pack("<B", units(value)) + utf16(value)
    return out


def cmd_tradsimp(args):
    data = bytearray(b"OTSC" + struct.pack("<I", 1))
    for path in (args.st_chars, args.st_phrases, args.ts_chars, args.ts_phrases):
        data += section(opencc_pairs(path))
    write_atomic(args.out, bytes(data))


def cmd_symbols(args):
    with open(args.input, encoding="utf-8") as f:
        text = f.read()
    for number, line in enumerate(text.splitlines(), 1):
        if line and not line.startswith("#") and "\t" not in line:
            sys.exit("%s:%d: expected key TAB symbols" % (args.input, number))
    write_atomic(args.out, text.encode("utf-8"))


def cmd_static(args):
    write_atomic(os.path.join(args.out_dir, "english.lit"), b"# English words, one a line\n")
    write_atomic(os.path.join(args.out_dir, "poem.lit"), lexicon_bytes([]))


def cmd_orrcfg(args):
    write_atomic(args.out, b"# Orrery engine configuration; folder lines name where the tables are.\n"
                           b"wubi_table=wubi86.lit\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("pinyin")
    p.add_argument("--dict", required=True)
    p.add_argument("--out-dir", required=True)
    p.add_argument("--uncommon-below", type=int, default=10)
    p.set_defaults(run=cmd_pinyin)
    p = sub.add_parser("wubi")
    p.add_argument("--dict", required=True)
    p.add_argument("--out", required=True)
    p.set_defaults(run=cmd_wubi)
    p = sub.add_parser("stroke")
    p.add_argument("--dict", required=True)
    p.add_argument("--weights", required=True)
    p.add_argument("--out", required=True)
    p.set_defaults(run=cmd_stroke)
    p = sub.add_parser("tradsimp")
    for name in ("--st-chars", "--st-phrases", "--ts-chars", "--ts-phrases"):
        p.add_argument(name, required=True)
    p.add_argument("--out", required=True)
    p.set_defaults(run=cmd_tradsimp)
    p = sub.add_parser("symbols")
    p.add_argument("--in", dest="input", required=True)
    p.add_argument("--out", required=True)
    p.set_defaults(run=cmd_symbols)
    p = sub.add_parser("static")
    p.add_argument("--out-dir", required=True)
    p.set_defaults(run=cmd_static)
    p = sub.add_parser("orrcfg")
    p.add_argument("--out", required=True)
    p.set_defaults(run=cmd_orrcfg)
    args = parser.parse_args()
    args.run(args)


if __name__ == "__main__":
    main()
