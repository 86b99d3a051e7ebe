"""Body format of the online service, written from the protocol's description and
independently of the client: a gzip stream whose first bytes are XORed with the
request's time stamp followed by the decimal length of the stream."""

import gzip
import zlib


def pad(key, length):
    return (key + str(length)).encode("ascii")


def xor_head(data, key):
    p = pad(key, len(data))
    head = bytes(b ^ p[i] for i, b in enumerate(data[: len(p)]))
    return head + data[len(p):]


def scramble(plain, key):
    """gzip (mtime 0), then XOR when a key is given."""
    stream = gzip.compress(plain, mtime=0)
    return xor_head(stream, key) if key else stream


def unscramble(body, key):
    """Raises ValueError when the body is not a complete gzip stream after un-XORing."""
    stream = xor_head(body, key) if key else body
    try:
        d = zlib.decompressobj(31)
        plain = d.decompress(stream)
        if not d.eof:
            raise ValueError("gzip stream ends early")
        return plain
    except zlib.error as e:
        raise ValueError("not a gzip stream: %s" % e)


_bomb_cache = {}


def gzip_bomb(megabytes):
    """A small gzip stream of `megabytes` MiB of zeros."""
    if megabytes not in _bomb_cache:
        c = zlib.compressobj(9, zlib.DEFLATED, 31)
        chunk = bytes(1 << 20)
        parts = [c.compress(chunk) for _ in range(megabytes)]
        parts.append(c.flush())
        _bomb_cache[megabytes] = b"".join(parts)
    return _bomb_cache[megabytes]
