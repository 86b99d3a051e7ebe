"""The common part of every protocol-buffer message: the client's fixed identity, the
envelope (CommonRequest) as the fake reads it, and the result code of a reply."""

import re

VERSION = "0.9.992"
INSTALL_DF = "010000000"
USER_AGENT = "apple|iPhone|x86_64|12.2|828*1792"

# The short envelope of the activity report and the catalogue queries: what it must
# carry (besides an optional uid).
SHORT_ENVELOPE = {"appId": lambda v: re.fullmatch(r"[A-Z0-9]{8}", v), "version": lambda v: v == VERSION,
                  "osid": lambda v: v == "Linux", "df": lambda v: v == INSTALL_DF}


def envelope_dict(base):
    """The fields of a CommonRequest that reach the wire (proto3: non-empty ones)."""
    out = {}
    for field, value in base.ListFields():
        if field.name == "mimes":
            out["mimes"] = [{"contentType": m.contentType, "contentLength": m.contentLength,
                             "data": m.data.decode("utf-8", "replace")} for m in value]
        elif field.name == "extras":
            out["extras"] = len(value)
        else:
            out[field.name] = value
    return out


def expect_fields(env, violations, required, allowed, what):
    """Each `required` field present and passing its test; nothing outside `allowed`."""
    for name, test in required.items():
        if name not in env:
            violations.append("envelope field %s missing" % name)
        elif not test(env[name]):
            violations.append("envelope field %s=%r unexpected" % (name, env[name]))
    for name in env:
        if name not in allowed:
            violations.append("envelope field %s must not be set for %s" % (name, what))


def check_expected_uid(env, violations, script):
    """The uid a script pins with "expect"."""
    expected = script.get("expect", {})
    if "uid" in expected and env.get("uid") != expected["uid"]:
        violations.append("envelope uid=%r, expected %r" % (env.get("uid"), expected["uid"]))


def fill_reply_base(reply, plan):
    """The reply's result code and description, success unless the script says otherwise."""
    reply.base.retCode = plan.get("retCode", "000000")
    reply.base.desc = plan.get("desc", "ok")
