"""User dictionaries in the module's own format ("ORUD"), for tests that seed a
user's learned words: the module loads such a file as it is, where it sets a
file it cannot read aside.

Layout: "ORUD", then version, clock and count (little-endian 32-bit), then per
word its uses and clock (32-bit), its text as a count of UTF-16 units (8-bit)
and the units, its pinyin as a length (8-bit) and ASCII; last an FNV-1a hash
of everything before it."""
import struct


def fnv1a(data):
    h = 2166136261
    for b in data:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h


def userdict_bytes(entries):
    """entries: (text, pinyin with "'" between syllables, uses), in any order."""
    entries = sorted(entries)
    out = bytearray(b"ORUD" + struct.pack("<III", 1, len(entries), len(entries)))
    for clock, (text, pinyin, uses) in enumerate(entries):
        units = text.encode("utf-16-le")
        out += struct.pack("<IIB", uses, clock, len(units) // 2) + units
        out += struct.pack("<B", len(pinyin)) + pinyin.encode("ascii")
    return bytes(out + struct.pack("<I", fnv1a(out)))


def userdict_texts(data):
    """The words' texts of an "ORUD" user dictionary; None when it is not one."""
    if len(data) < 20 or data[:4] != b"ORUD" or struct.unpack("<I", data[-4:])[0] != fnv1a(data[:-4]):
        return None
    count = struct.unpack("<I", data[12:16])[0]  # after the version and the clock
    at, texts = 16, []
    for _ in range(count):
        units = data[at + 8]
        texts.append(data[at + 9:at + 9 + 2 * units].decode("utf-16-le"))
        at += 9 + 2 * units
        at += 1 + data[at]
    return texts
