"""Account and user-data commands of the fake service: XML documents posted to
/account (gzip only) and /udsync/do (gzip, then XOR with the time stamp).

Every request is parsed, its variable values (user name, digest, ids, ...) are taken
out and checked, and the document the client must have sent is rendered here from
those values and the protocol's fixed ones, then compared byte for byte with what
arrived. A small account store answers by default; a script (POST /_fake/script with
the command number) can replace answers:
  {"kind": "reply", "code": "100234", "desc": "...", "userinfo": {...}, "sequenceNo": ..,
   "status": 500}                      a reply of our choosing ("status" is HTTP's)
  {"kind": "notxml"|"noresult"|"nostatus"|"garbage"|"empty200"|"drop"|"status500"|"hang"}
  {"expect": {"password": "plain", "username": .., "uid": .., ...}} checks in any kind
  {"hold": true} in any kind: the answer waits until POST /_fake/account/release
Control: POST /_fake/account/seed {"users": [{"username", "password", ...}]},
         GET  /_fake/account/store (users with digests, sessions, pending codes),
         GET  /_fake/account/held ({"held": answers waiting}), POST /_fake/account/release.
"""

import hashlib
import json
import re
import threading
import xml.etree.ElementTree as ET

from nimbo_wire import scramble, unscramble

USER_AGENT = "apple|iPhone|x86_64|12.2|828*1792"
QUERY_RE = re.compile(r"v=([^&]*)&c=([^&]*)&t=([^&]*)")

BASE_ORDER = ["aid", "osid", "ua", "ap", "version", "df", "uid", "userid", "lg", "imei", "imsi",
              "caller", "sid", "sno"]

# name, endpoint path, and "param" as (element, fixed value or None for a variable).
COMMANDS = {
    "101": ("login", "/account", [("username", None), ("password", None), ("mode", "2"),
                                  ("sequenceno", ""), ("code", "")]),
    "102": ("register", "/account", [("username", None), ("password", None), ("regfrom", "2")]),
    "103": ("logoff", "/account", [("type", "1")]),
    "104": ("upuserinfo", "/account", [("username", None), ("password", None)]),
    "105": ("sendverify", "/account", [("username", None), ("flowno", None), ("useseqno", "0")]),
    "106": ("verifycode", "/account", [("username", None), ("sequenceNo", None), ("flowno", None),
                                       ("code", None)]),
    "111": ("searchaccountinfo", "/account", [("username", None)]),
    "117": ("cancelaccount", "/account", []),
}

# User-data commands register here (nimbo_udsync.py): cmd -> handler object.
UDSYNC = {}


def password_digest(username, password):
    """The digest that travels in place of a password, computed on our own."""
    h1 = hashlib.md5(password.encode("utf-8")).hexdigest().encode("ascii")
    # The name is reversed byte by byte, not character by character.
    name = username.encode("utf-8")
    return hashlib.md5(name + h1 + name[::-1]).hexdigest()[::-1]


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def render_request(name, base, params):
    """The request document as the client's XML printer lays it out, zero byte included."""
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<request>", "    <cmd>%s</cmd>" % escape(name),
             "    <base>"]
    lines += ["        <%s>%s</%s>" % (k, escape(base[k]), k) for k in BASE_ORDER]
    lines.append("    </base>")
    if params:
        lines.append("    <param>")
        lines += ["        <%s>%s</%s>" % (k, escape(v), k) for k, v in params]
        lines.append("    </param>")
    else:
        lines.append("    <param/>")
    lines.append("</request>")
    return ("\n".join(lines) + "\n").encode("utf-8") + b"\0"


def render_reply(code, desc, extra=""):
    text = ('<?xml version="1.0" encoding="UTF-8"?>\n<result><status>%s</status>'
            "<descinfo>%s</descinfo>%s</result>" % (escape(code), escape(desc), extra))
    return text.encode("utf-8")


def element(name, text):
    return "<%s>%s</%s>" % (name, escape(text), name)


class Store:
    """Accounts, sessions and verification codes of the fake service."""

    def __init__(self):
        self.lock = threading.Lock()
        self.users = {}      # username -> {"digest", "userid", "nickname", "email", "gender"}
        self.sessions = {}   # sid -> username
        self.pending = {}    # username -> {"seq", "flow", "code"}
        self.verified = set()  # (username, flow)
        self.counter = 0

    def next_number(self):
        self.counter += 1
        return self.counter

    def seed(self, users):
        with self.lock:
            for u in users:
                self.users[u["username"]] = {
                    "digest": password_digest(u["username"], u["password"]),
                    "userid": u.get("userid", "UID-%d" % self.next_number()),
                    "nickname": u.get("nickname", "nick"), "email": u.get("email", ""),
                    "gender": u.get("gender", "0")}

    def dump(self):
        with self.lock:
            return {"users": self.users, "sessions": self.sessions, "pending": self.pending,
                    "verified": sorted("%s/%s" % v for v in self.verified)}

    # Each command: (params, base, entry) -> (code, desc, extra XML inside "result").
    def login(self, p, base, entry):
        user = self.users.get(p["username"])
        if user is None:
            return "100101", "account does not exist", ""
        if user["digest"] != p["password"]:
            return "100102", "wrong password", ""
        sid = "SID-%d" % self.next_number()
        self.sessions[sid] = p["username"]
        entry["issued_sid"] = sid
        info = "".join(element(k, v) for k, v in [
            ("sid", sid), ("userid", user["userid"]), ("username", p["username"]),
            ("nickname", user["nickname"]), ("gender", user["gender"]), ("email", user["email"])])
        return "000000", "login ok", "<userinfo>%s</userinfo>" % info

    def register(self, p, base, entry):
        if p["username"] in self.users:
            return "100103", "account exists", ""
        if (p["username"], "0") not in self.verified:
            return "100106", "not verified", ""
        self.verified.discard((p["username"], "0"))
        self.users[p["username"]] = {"digest": p["password"], "userid": "UID-%d" % self.next_number(),
                                     "nickname": "nick-" + p["username"], "email": "", "gender": "0"}
        return "000000", "registered", ""

    def logoff(self, p, base, entry):
        if self.sessions.pop(base["uid"], None) is None:
            return "100104", "not logged in", ""
        return "000000", "logged off", ""

    def upuserinfo(self, p, base, entry):
        user = self.users.get(p["username"])
        flows = [(p["username"], f) for f in ("1", "4") if (p["username"], f) in self.verified]
        if user is None or not flows:
            return "100106", "not verified", ""
        for f in flows:
            self.verified.discard(f)
        user["digest"] = p["password"]
        return "000000", "password changed", ""

    def sendverify(self, p, base, entry):
        exists = p["username"] in self.users
        if (p["flowno"] == "0") == exists:
            return "100107", "account exists" if exists else "account does not exist", ""
        n = self.next_number()
        pending = {"seq": "SEQ%04d" % n, "flow": p["flowno"], "code": "%06d" % (424200 + n)}
        self.pending[p["username"]] = pending
        entry["issued_code"] = pending["code"]
        entry["issued_seq"] = pending["seq"]
        return "000000", "code sent", element("sequenceNo", pending["seq"])

    def verifycode(self, p, base, entry):
        want = self.pending.get(p["username"])
        if not want or (want["seq"], want["flow"], want["code"]) != (p["sequenceNo"], p["flowno"], p["code"]):
            return "100105", "wrong code", ""
        del self.pending[p["username"]]
        self.verified.add((p["username"], p["flowno"]))
        return "000000", "code ok", ""

    def searchaccountinfo(self, p, base, entry):
        if p["username"] not in self.users:
            return "100101", "account does not exist", ""
        return "000000", "found", ""

    def cancelaccount(self, p, base, entry):
        name = self.sessions.get(base["uid"])
        if name is None:
            return "100104", "not logged in", ""
        self.users.pop(name, None)
        for sid in [s for s, n in self.sessions.items() if n == name]:
            del self.sessions[sid]
        return "000000", "account cancelled", ""


STORE = Store()


class Gate:
    """Answers held back until the test releases them (a client's time limit or a
    dialog closed while its request is out, without a timed wait)."""

    def __init__(self):
        self.cond = threading.Condition()
        self.held = 0
        self.generation = 0

    def hold(self, stop):
        with self.cond:
            generation = self.generation
            self.held += 1
            while self.generation == generation and not stop.is_set():
                self.cond.wait(0.1)
            self.held -= 1

    def release(self):
        with self.cond:
            self.generation += 1
            self.cond.notify_all()


GATE = Gate()


def handles(path):
    return path in ("/account", "/udsync/do") or path.startswith("/_fake/account/") or \
        any(h.handles(path) for h in set(UDSYNC.values()))


def dispatch(handler, url, body, state):
    if url.path == "/_fake/account/seed":
        STORE.seed(json.loads(body or b"{}").get("users", []))
        return handler.send(200, b"{}")
    if url.path == "/_fake/account/held":
        with GATE.cond:
            return handler.send(200, json.dumps({"held": GATE.held}).encode(), {"Content-Type": "application/json"})
    if url.path == "/_fake/account/release":
        GATE.release()
        return handler.send(200, b"{}")
    if url.path == "/_fake/account/store":
        return handler.send(200, json.dumps(STORE.dump()).encode(), {"Content-Type": "application/json"})
    for h in set(UDSYNC.values()):
        if h.handles(url.path):
            return h.serve(handler, url, body, state)
    return request(handler, url, body, state)


def read_document(xml_bytes, violations):
    """Takes the values out of a request document; None when it does not parse."""
    if not xml_bytes.endswith(b"\0") or xml_bytes.count(b"\0") != 1:
        violations.append("document does not end with exactly one zero byte")
    try:
        root = ET.fromstring(xml_bytes.rstrip(b"\0").decode("utf-8"))
    except (ET.ParseError, UnicodeDecodeError) as e:
        violations.append("request is not XML: %s" % e)
        return None
    if root.tag != "request":
        violations.append("root element %r" % root.tag)
    base = {k: (root.findtext("base/" + k) or "") for k in BASE_ORDER}
    param = root.find("param")
    params = {c.tag: (c.text or "") for c in param} if param is not None else {}
    return {"cmd": root.findtext("cmd") or "", "base": base, "param": params}


def check_base(base, violations):
    fixed = {"osid": "Linux", "ua": USER_AGENT, "ap": "wifi", "version": "0.9.992", "df": "010000000",
             "lg": "zh", "imei": "", "imsi": "", "caller": "", "sno": ""}
    for k, v in fixed.items():
        if base[k] != v:
            violations.append("base/%s=%r, expected %r" % (k, base[k], v))
    if not re.fullmatch(r"[A-Z0-9]{8}", base["aid"]):
        violations.append("base/aid=%r is not 8 upper-case letters or digits" % base["aid"])
    if base["sid"] != base["uid"]:
        violations.append("base/sid=%r differs from uid %r" % (base["sid"], base["uid"]))
    rendered = dict(fixed)
    rendered.update({k: base[k] for k in ("aid", "uid", "userid")})
    rendered["sid"] = base["uid"]
    return rendered


def check_expectations(doc, plain, raw, expect, violations):
    values = dict(doc["base"])
    values.update(doc["param"])
    for key, want in expect.items():
        if key == "password":
            digest = password_digest(doc["param"].get("username", ""), want)
            if doc["param"].get("password") != digest:
                violations.append("password %r is not the digest %r" % (doc["param"].get("password"), digest))
            for blob, what in ((plain, "document"), (raw, "body")):
                if want and want.encode("utf-8") in blob:
                    violations.append("the plain password appears in the %s" % what)
        elif values.get(key) != want:
            violations.append("%s=%r, expected %r" % (key, values.get(key), want))


def expected_params(spec_params, got, violations):
    out = []
    for name, fixed in spec_params:
        value = fixed if fixed is not None else got.get(name, "")
        out.append((name, value))
    if "password" in got and not re.fullmatch(r"[0-9a-f]{32}", got["password"]):
        violations.append("password is not 32 lower-case hex digits")
    if "flowno" in got and not re.fullmatch(r"[0-4]", got["flowno"]):
        violations.append("flowno %r is not 0..4" % got["flowno"])
    return out


def request(handler, url, body, state):
    violations = []
    entry = {"path": url.path, "query": url.query, "method": handler.command, "tls": handler.server.tls,
             "content_types": handler.headers.get_all("Content-Type") or []}
    match = QUERY_RE.fullmatch(url.query)
    cmd = match.group(2) if match else ""
    entry["cmd"] = cmd
    command = COMMANDS.get(cmd) or (UDSYNC[cmd].command(cmd) if cmd in UDSYNC else None)
    if not match or command is None:
        violations.append("query %r names no known command" % url.query)
        state.record(entry, violations)
        return handler.send(404, b"unknown command")
    version, _, stamp = match.groups()
    name, path, spec_params = command
    userdata = cmd in UDSYNC
    key = stamp if userdata else None
    if version != "2.0":
        violations.append("v=%r, expected '2.0'" % version)
    if not re.fullmatch(r"\d{14}", stamp):
        violations.append("t=%r is not 14 digits" % stamp)
    if url.path != path:
        violations.append("path %r, expected %r" % (url.path, path))
    if handler.command != "POST":
        violations.append("method %s, expected POST" % handler.command)
    want_type = "multipart/mixed" if cmd == "1010" else "text/xml"
    if entry["content_types"] != [want_type]:
        violations.append("content types %r, expected exactly [%r]" % (entry["content_types"], want_type))
    plan = state.next_reply(cmd, {"kind": "store"})
    doc = None
    plain = b""
    try:
        plain = unscramble(body, key)
        xml_bytes = UDSYNC[cmd].xml_part(cmd, plain, entry, violations) if userdata else plain
        entry["xml"] = xml_bytes.decode("utf-8", "replace")
        doc = read_document(xml_bytes, violations)
    except ValueError as e:
        violations.append("body unreadable: %s" % e)
    if doc is not None:
        entry["base"], entry["param"] = doc["base"], doc["param"]
        base = check_base(doc["base"], violations)
        params = expected_params(spec_params if not userdata else UDSYNC[cmd].params(cmd, doc),
                                 doc["param"], violations)
        if doc["cmd"] != name:
            violations.append("cmd %r, expected %r" % (doc["cmd"], name))
        expected = render_request(name, base, params)
        if expected != xml_bytes:
            violations.append("document differs from the expected rendering:\n--- expected\n%s\n--- got\n%s"
                              % (expected.decode("utf-8", "replace"), xml_bytes.decode("utf-8", "replace")))
        check_expectations(doc, plain, body, plan.get("expect", {}), violations)
    reply = answer(handler, cmd, name, plan, doc, entry, key, state)
    violations += entry.pop("udsync_violations", [])
    entry.pop("part_contents", None)
    state.record(entry, violations)
    return reply


def answer(handler, cmd, name, plan, doc, entry, key, state):
    kind = plan.get("kind", "store")
    if plan.get("hold"):
        GATE.hold(state.stop)
    if kind == "drop":
        return handler.drop()
    if kind == "hang":
        return handler.hang()
    if kind == "empty200":
        return handler.send(200, b"")
    if kind == "garbage":
        return handler.send(200, b"this is not a gzip stream at all")
    if kind == "notxml":
        return handler.send(200, scramble(b"this is not XML at all", key))
    if kind == "noresult":
        return handler.send(200, scramble(b'<?xml version="1.0"?><reply><status>000000</status></reply>', key))
    if kind == "nostatus":
        return handler.send(200, scramble(b"<result><descinfo>ok</descinfo></result>", key))
    status = 500 if kind == "status500" else plan.get("status", 200)
    if kind == "reply":
        extra = ""
        if plan.get("userinfo") is not None:
            extra += "<userinfo>%s</userinfo>" % "".join(element(k, v) for k, v in plan["userinfo"].items())
        if plan.get("sequenceNo") is not None:
            extra += element("sequenceNo", plan["sequenceNo"])
        extra += plan.get("extra", "")
        body = render_reply(plan.get("code", "000000"), plan.get("desc", "ok"), extra)
    elif doc is None:
        body = render_reply("100400", "bad request")
    elif cmd in UDSYNC:
        body = UDSYNC[cmd].answer(cmd, plan, doc, entry, handler)
    else:
        with STORE.lock:
            code, desc, extra = getattr(STORE, name)(doc["param"], doc["base"], entry)
        body = render_reply(code, desc, extra)
    return handler.send(status, scramble(body, key))


import nimbo_udsync  # noqa: E402,F401  (registers the user-data commands)
