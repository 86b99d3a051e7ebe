"""The activity report (1018) and the crash-dump upload (1002) as the fake knows
them: both carry one JSON document in a MIME part of a short envelope."""

import json
import re

import Active_pb2
import Uplog_pb2
from nimbo_envelope import (INSTALL_DF, SHORT_ENVELOPE, USER_AGENT, VERSION, check_expected_uid, envelope_dict,
                            expect_fields, fill_reply_base)

PACKAGE = "Linux输入法"
ACTIVITY_KEYS = {"defimepkg", "actdf", "actver", "stm", "days", "activestat", "defimestat",
                 "isdefime", "opkbdstat", "opsetstat", "realtimelog"}


def _json_part(env, violations):
    """The one MIME part's JSON document, checked for its declared type and length."""
    mimes = env.get("mimes", [])
    if len(mimes) != 1:
        violations.append("expected exactly one MIME part, got %d" % len(mimes))
        return None
    part = mimes[0]
    if part["contentType"] != "application/json":
        violations.append("MIME content type %r" % part["contentType"])
    raw = part["data"].encode("utf-8")
    if part["contentLength"] != str(len(raw)):
        violations.append("MIME contentLength %r for %d bytes" % (part["contentLength"], len(raw)))
    try:
        return json.loads(raw)
    except ValueError as e:
        violations.append("MIME data is not JSON: %s" % e)
        return None


def active_check(request, violations, script):
    env = envelope_dict(request.base)
    expect_fields(env, violations, SHORT_ENVELOPE, set(SHORT_ENVELOPE) | {"uid", "mimes"}, "1018")
    check_expected_uid(env, violations, script)
    if request.serverTime:
        violations.append("serverTime must not be set")
    doc = _json_part(env, violations)
    activity = None
    if doc is not None:
        records = doc.get("activelog") if isinstance(doc, dict) else None
        if set(doc) != {"activelog"} or not isinstance(records, list) or len(records) != 1:
            violations.append("document is not {'activelog': [one record]}")
        else:
            activity = records[0]
            if set(activity) != ACTIVITY_KEYS:
                violations.append("activity keys %r" % sorted(activity))
            for key, value in activity.items():
                if not isinstance(value, str):
                    violations.append("activity %s is not a string" % key)
    return {"envelope": {k: v for k, v in env.items() if k != "mimes"}, "activity": activity}


def active_reply(plan):
    reply = Active_pb2.ActiveResponse()
    fill_reply_base(reply, plan)
    for group in plan.get("config", []):
        conf = reply.config.add()
        conf.code = group.get("code", "")
        conf.type = group.get("type", "")
        for key, value in group.get("ctrls", []):
            entry = conf.ctrls.add()
            entry.key = key
            entry.value = value.encode("utf-8")
    return reply.SerializeToString()


def uplog_check(request, violations, script):
    env = envelope_dict(request.base)
    expect_fields(env, violations,
                  {"appId": lambda v: re.fullmatch(r"[A-Z0-9]{8}", v), "version": lambda v: v == VERSION,
                   "df": lambda v: v == INSTALL_DF, "pkgName": lambda v: v == PACKAGE,
                   "ua": lambda v: v == USER_AGENT},
                  {"uid", "appId", "df", "version", "pkgName", "ua", "mimes"}, "1002")
    check_expected_uid(env, violations, script)
    doc = _json_part(env, violations)
    oplog = None
    if doc is not None:
        if not isinstance(doc, dict) or set(doc) != {"oplog"} or not isinstance(doc["oplog"], list):
            violations.append("document is not {'oplog': [...]}")
        else:
            oplog = doc["oplog"]
            for item in oplog:
                if set(item) != {"opcode", "text"} or not re.fullmatch(r"FT\d{4}", str(item.get("opcode"))):
                    violations.append("oplog item %r" % item)
    return {"envelope": {k: v for k, v in env.items() if k != "mimes"}, "oplog": oplog}


def uplog_reply(plan):
    reply = Uplog_pb2.UplogResponse()
    fill_reply_base(reply, plan)
    return reply.SerializeToString()


COMMANDS = {
    "1018": {"path": "/do", "version": "3.1", "request": Active_pb2.ActiveRequest,
             "check": active_check, "reply": active_reply,
             "default": {"retCode": "000000", "desc": "ok"}},
    # Dumps hold process memory: the tests insist on the recorded "tls" flag.
    "1002": {"path": "/do", "version": "3.1", "request": Uplog_pb2.UplogRequest,
             "check": uplog_check, "reply": uplog_reply,
             "default": {"retCode": "000000", "desc": "ok"}},
}
