"""What the fake knows of each command: where it is posted, which messages travel,
which envelope fields the client must and must not set, and how to build a reply.
Later operations add an entry to COMMANDS."""

import re

import AnonLogin_pb2
import Common_pb2
import nimbo_activity
import nimbo_catalogue
from nimbo_envelope import USER_AGENT, VERSION, envelope_dict, fill_reply_base

# Every envelope field the client may ever set; a command lists what it requires and
# everything else it does not allow is a violation.
ENVELOPE_FIELDS = [f.name for f in Common_pb2.CommonRequest.DESCRIPTOR.fields]


def check_identity(env, violations, channel):
    def expect(name, test, what):
        if name not in env:
            violations.append("envelope field %s missing" % name)
        elif not test(env[name]):
            violations.append("envelope field %s=%r is not %s" % (name, env[name], what))

    expect("appId", lambda v: re.fullmatch(r"[A-Z0-9]{8}", v), "8 upper-case letters or digits")
    expect("appKey", lambda v: v == "wifi", "'wifi'")
    expect("imei", lambda v: re.fullmatch(r"[0-9a-f]{36}", v), "36 lower-case hex digits")
    expect("osid", lambda v: v == "Linux", "'Linux'")
    expect("ua", lambda v: v == USER_AGENT, "the fixed user agent")
    expect("version", lambda v: v == VERSION, VERSION)
    expect("df", lambda v: v == channel, repr(channel))


def check_user_ids(env, violations, expected):
    """uid, userId and sid: sid always mirrors uid; a script may pin each value or
    require its absence (None)."""
    if "sid" in env and env.get("uid") != env["sid"]:
        violations.append("envelope sid %r differs from uid %r" % (env["sid"], env.get("uid")))
    for name in ("uid", "userId", "sid"):
        if name not in expected:
            continue
        want = expected[name]
        have = env.get(name)
        if want is None and have is not None:
            violations.append("envelope field %s=%r must not be set" % (name, have))
        elif want is not None and have != want:
            violations.append("envelope field %s=%r, expected %r" % (name, have, want))


# ---- anonymous login (1017) ----------------------------------------------------------

def anon_login_check(request, violations, script):
    env = envelope_dict(request.base)
    check_identity(env, violations, "010000000")
    if request.installdf != "010000000":
        violations.append("installdf=%r, expected '010000000'" % request.installdf)
    allowed = {"appId", "appKey", "imei", "osid", "ua", "version", "df", "uid", "userId", "sid"}
    for name in env:
        if name not in allowed:
            violations.append("envelope field %s must not be set for 1017" % name)
    check_user_ids(env, violations, script.get("expect", {}))
    return {"envelope": env, "installdf": request.installdf}


def anon_login_reply(plan):
    reply = AnonLogin_pb2.AnonLoginResponse()
    fill_reply_base(reply, plan)
    if plan.get("uid") is not None:
        reply.userInfo.uid = plan["uid"]
        reply.userInfo.sid = "fake-session"
    return reply.SerializeToString()


COMMANDS = {
    "1017": {
        "path": "/do",
        "version": "3.1",
        "request": AnonLogin_pb2.AnonLoginRequest,
        "check": anon_login_check,
        "reply": anon_login_reply,
        "default": {"retCode": "000000", "desc": "ok", "uid": "fake-uid-0001"},
    },
}

# Activity report, dump upload and the dictionary catalogue live in modules of their own.
COMMANDS.update(nimbo_activity.COMMANDS, **nimbo_catalogue.COMMANDS)
