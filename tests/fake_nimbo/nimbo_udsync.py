"""User-data commands of the fake service (1009 download, 1010 upload, 1019 check)
on top of nimbo_account.py: a strict reader of the upload's multipart body, a store
of uploaded files per user, and downloads that link to them under /udfile/<token>.

Script fields (POST /_fake/script with the command number):
  1009: "items": [{"type": "2", "content": text, "content_hex": hex, "compress": "1",
                   "link": url (replaces ours), "truncate": true, "missing": true}]
  1019: "resdata": [{"type": "18", "rescount": "1", "resbytes": "9",
                     "lastuptime": "2024-01-02 03:04:05"}]
"""

import gzip
import itertools
import json
import re
import threading
import time

import nimbo_account
from nimbo_account import element, render_reply

BOUNDARY = b"=====tavrin_nimbo2.0_blc1.0_nextpart====="
CONTENT_TYPES = {"2": b"application/x-dict", "4": b"application/x-cp", "18": b"application/x-set-linux"}
TYPE_LIST_RE = re.compile(r"\d+(,\d+)*")


class UserData:
    def __init__(self):
        self.lock = threading.Lock()
        self.files = {}   # username -> type -> {"content": bytes, "time": "YYYY-MM-DD hh:mm:ss"}
        self.links = {}   # token -> bytes served
        self.tokens = itertools.count(1)

    # ---- registry hooks (see nimbo_account.request) ----------------------------------
    def command(self, cmd):
        return {"1009": "downuserdata", "1010": "upuserdata", "1019": "checkuserdata"}[cmd], "/udsync/do", None

    def params(self, cmd, doc):
        if cmd == "1009":
            return [("username", None), ("type", None)]
        if cmd == "1010":
            return [("username", None), ("upmode", "0"), ("compress", "1"), ("sortidlist", None), ("type", None)]
        return [("checktype", "0"), ("type", None)]

    def xml_part(self, cmd, plain, entry, violations):
        if cmd != "1010":
            return plain
        xml, parts = parse_multipart(plain, violations)
        entry["parts"] = [{"content_type": t.decode(), "length": len(c)} for t, c in parts]
        entry["part_contents"] = [c.decode("latin-1") for _, c in parts]
        return xml + b"\0"

    def handles(self, path):
        return path.startswith("/udfile/")

    def serve(self, handler, url, body, state):
        state.record({"path": url.path, "method": handler.command, "tls": handler.server.tls}, [])
        with self.lock:
            data = self.links.get(url.path[len("/udfile/"):])
        if data is None:
            return handler.send(404, b"no such file")
        # A slow line slows the linked files as it does the dictionaries.
        with state.lock:
            pace = state.dict_pace
        if pace:
            return handler.drip(200, data, pace["chunk"], pace["interval"])
        return handler.send(200, data)

    # ---- answers ------------------------------------------------------------------
    def answer(self, cmd, plan, doc, entry, handler):
        p = doc["param"]
        violations = []
        for name in ("type", "sortidlist"):
            if name in p and not TYPE_LIST_RE.fullmatch(p[name]):
                violations.append("%s=%r is not a list of type numbers" % (name, p[name]))
        if violations:
            entry.setdefault("udsync_violations", []).extend(violations)
        if cmd == "1010":
            return self.upload(p, entry)
        if cmd == "1009":
            return self.download(p, plan, handler)
        return self.check(p, plan)

    def upload(self, p, entry):
        types = p.get("sortidlist", "").split(",")
        contents = [c.encode("latin-1") for c in entry.get("part_contents", [])]
        problems = []
        if p.get("type") != p.get("sortidlist"):
            problems.append("type %r differs from sortidlist %r" % (p.get("type"), p.get("sortidlist")))
        if len(types) != len(contents):
            problems.append("sortidlist names %d types, body has %d file parts" % (len(types), len(contents)))
        for t, part in zip(types, entry.get("parts", [])):
            if part["content_type"].encode() != CONTENT_TYPES.get(t):
                problems.append("part of type %s has content type %r" % (t, part["content_type"]))
        for t, content in zip(types, contents):
            if t == "4":
                problems += check_lexicon(content)
        if problems:
            entry.setdefault("udsync_violations", []).extend(problems)
            return render_reply("100400", "bad upload")
        now = time.strftime("%Y-%m-%d %H:%M:%S", time.localtime())
        with self.lock:
            store = self.files.setdefault(p["username"], {})
            for t, content in zip(types, contents):
                store[t] = {"content": content, "time": now}
        return render_reply("000000", "uploaded")

    def link_for(self, handler, data):
        with self.lock:
            token = "f%d" % next(self.tokens)
            self.links[token] = data
        scheme = "https" if handler.server.tls else "http"
        return "%s://%s/udfile/%s" % (scheme, handler.headers.get("Host"), token)

    def download(self, p, plan, handler):
        items = plan.get("items")
        if items is None:
            with self.lock:
                store = dict(self.files.get(p["username"], {}))
            items = [{"type": t, "content_bytes": store[t]["content"], "compress": "1"}
                     for t in p["type"].split(",") if t in store]
        extra = ""
        for item in items:
            data = item.get("content_bytes")
            if data is None:
                data = bytes.fromhex(item["content_hex"]) if "content_hex" in item else \
                    item.get("content", "").encode("utf-8")
            compress = item.get("compress", "1")
            if compress == "1":
                data = gzip.compress(data, mtime=0)
                if item.get("truncate"):
                    data = data[: len(data) // 2]
            link = item.get("link") or (handler_missing(handler) if item.get("missing")
                                        else self.link_for(handler, data))
            extra += "<userdata>%s%s%s</userdata>" % (element("type", item["type"]), element("linkurl", link),
                                                    element("compress", compress))
        return render_reply("000000", "download ok", extra)

    def check(self, p, plan):
        rows = plan.get("resdata")
        if rows is None:
            with self.lock:
                store = dict(self.files.get(p["username"], {}))
            rows = [{"type": t, "rescount": "1", "resbytes": str(len(store[t]["content"])),
                     "lastuptime": store[t]["time"]} for t in p["type"].split(",") if t in store]
        extra = "".join("<resdata>%s</resdata>" % "".join(element(k, r[k]) for k in
                                                          ("type", "rescount", "resbytes", "lastuptime") if k in r)
                        for r in rows)
        return render_reply("000000", "check ok", extra)


def handler_missing(handler):
    scheme = "https" if handler.server.tls else "http"
    return "%s://%s/udfile/missing" % (scheme, handler.headers.get("Host"))


def check_lexicon(content):
    try:
        doc = json.loads(content.decode("utf-8"))
    except (ValueError, UnicodeDecodeError) as e:
        return ["custom phrases are not JSON: %s" % e]
    if doc.get("version") != "1.0" or not isinstance(doc.get("lexicon"), list):
        return ["custom phrases lack version 1.0 or the lexicon array"]
    return []


def expect(data, pos, literal, what, violations):
    if data[pos:pos + len(literal)] != literal:
        raise ValueError("%s: expected %r at byte %d, found %r" % (what, literal, pos, data[pos:pos + len(literal) + 8]))
    return pos + len(literal)


def read_part(data, pos, violations):
    """One part: --B CRLF, Content-Type: T CRLF, Content-Length:N CRLF CRLF, N bytes, CRLF."""
    pos = expect(data, pos, b"--" + BOUNDARY + b"\r\n", "part start", violations)
    pos = expect(data, pos, b"Content-Type: ", "content type", violations)
    end = data.index(b"\r\n", pos)
    ctype = data[pos:end]
    pos = expect(data, end, b"\r\nContent-Length:", "content length", violations)
    end = data.index(b"\r\n\r\n", pos)
    length_text = data[pos:end]
    if not re.fullmatch(rb"\d+", length_text):
        raise ValueError("Content-Length %r is not a number" % length_text)
    pos = end + 4
    content = data[pos:pos + int(length_text)]
    if len(content) != int(length_text):
        raise ValueError("part shorter than its Content-Length")
    pos = expect(data, pos + len(content), b"\r\n", "part end", violations)
    return ctype, content, pos


def parse_multipart(data, violations):
    """The XML part and the file parts; raises ValueError on any deviation."""
    ctype, xml, pos = read_part(data, 0, violations)
    if ctype != b"text/xml":
        raise ValueError("first part has content type %r" % ctype)
    parts = []
    while data.startswith(b"--" + BOUNDARY + b"\r\n", pos):
        ctype, content, pos = read_part(data, pos, violations)
        parts.append((ctype, content))
    pos = expect(data, pos, BOUNDARY + b"--\0", "closing boundary", violations)
    if pos != len(data):
        raise ValueError("%d bytes after the closing boundary" % (len(data) - pos))
    return xml, parts


HANDLER = UserData()
for _cmd in ("1009", "1010", "1019"):
    nimbo_account.UDSYNC[_cmd] = HANDLER
