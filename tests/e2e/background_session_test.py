#!/usr/bin/python3
"""End-to-end test of the background program: fcitx loads the build tree's
module, which runs the build's own kestime-nimbo once the engine is ready and
again after every period, against the fake online service. The test build's
module runs it only when KESTIME_TEST_BACKGROUND=1, here every few seconds
(KESTIME_TEST_BACKGROUND_PERIOD) instead of hourly. Prints "N passed, N failed".

    /usr/bin/python3 background_session_test.py --devtree <build>/fcitx-devtree \\
        --fake-nimbo-proto <build>/tests/fake_nimbo/pyproto
"""
import datetime
import json
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
import kestime_fcitx as kf  # noqa: E402
import session_test as st  # noqa: E402
from fake_service import FakeNimbo  # noqa: E402
from session_test import check, check_eq  # noqa: E402

PERIOD_SECONDS = 3
# The fake's answer to an anonymous login.
ANON_UID = "fake-uid-0001"
# A refusal of the report: kestime-nimbo ends with the code's low eight bits,
# which the module logs as the wait status.
REFUSED_CODE = 100201
REFUSED_STATUS = (REFUSED_CODE & 0xFF) << 8
ENDED = re.compile(r"threadFunc \| \S*kestime-nimbo ended, status:0")

TESTS = st.Cases()
case = TESTS.case
FAKE = FakeNimbo()


def seed(home):
    st.write_settings(home, "[common]\ninput_mode=1\n")


def nimbo_ini(session):
    with open(session.path(".config", "tavrin", "nimbo.ini"), encoding="utf-8") as f:
        return f.read()


def program_log(session):
    return session.ime_log("kestime-nimbo")


def successful_runs(session):
    return len(ENDED.findall(session.module_log()))


def wait_for_runs(session, count):
    """Waits until the module logged `count` successful runs; one period more
    than the runs need."""
    st.wait_for(lambda: successful_runs(session) >= count, "%d successful background runs" % count,
                timeout=60 + count * PERIOD_SECONDS)


def today():
    return datetime.date.today().strftime("%Y-%m-%d")


# The day the session began: a session that runs across midnight rightly
# reports once more, for the new day.
SESSION_DAY = today()


@case
def first_run_logs_in_and_reports(session):
    wait_for_runs(session, 1)
    logins, reports = FAKE.requests("1017"), FAKE.requests("1018")
    check_eq(len(logins), 1, "anonymous logins")
    check_eq(len(reports), 1, "activity reports")
    check("uid" not in logins[0]["envelope"], "the first login names no user: %r" % logins[0]["envelope"])
    check(reports[0]["tls"], "the activity report came over plain http")
    check_eq(reports[0]["envelope"].get("uid"), ANON_UID, "the report's user id")
    state = nimbo_ini(session)
    check("uid=%s\n" % ANON_UID in state, "the user id stored: %r" % state)
    check(any("date=%s\n" % day in state for day in (SESSION_DAY, today())),
          "today's report recorded: %r" % state)
    log = program_log(session)
    for line in ("main | AnonLoginInfo succ", "main | ActiveInfo succ"):
        check(line in log, "%r missing in kestime-nimbo's log" % line)


@case
def later_runs_of_the_day_send_nothing(session):
    runs = successful_runs(session)
    wait_for_runs(session, runs + 2)
    days = 1 if today() == SESSION_DAY else 2
    for cmd, what in (("1017", "anonymous logins"), ("1018", "activity reports")):
        sent = len(FAKE.requests(cmd))
        check(1 <= sent <= days, "%s after the first run: %d over %d day(s)" % (what, sent, days))


@case
def refused_report_is_logged_by_the_module(session):
    FAKE.control("/_fake/script", {"cmd": "1018", "replies": [{"retCode": str(REFUSED_CODE)}]})
    # Right after a run ended, so the next one reads the older day.
    wait_for_runs(session, successful_runs(session) + 1)
    path = session.path(".config", "tavrin", "nimbo.ini")
    state = re.sub(r"(?m)^date=.*$", "date=2001-02-03", nimbo_ini(session))
    with open(path + ".tmp", "w", encoding="utf-8") as f:
        f.write(state)
    os.replace(path + ".tmp", path)
    line = "Ret: %d, errMsg: " % REFUSED_STATUS
    st.wait_for(lambda: line in session.module_log(), "the module's line %r" % line,
                timeout=30 + PERIOD_SECONDS)
    # Each later run tries again, so more refusals may have come in meanwhile.
    reports = FAKE.requests("1018")
    check(len(reports) >= 2, "the report sent again: %d reports" % len(reports))
    check(all(r["tls"] for r in reports), "a report came over plain http")
    check("date=2001-02-03\n" in nimbo_ini(session), "a refused report left the day: %r" % nimbo_ini(session))
    check("main | ActiveInfo error:%d" % REFUSED_CODE in program_log(session), "kestime-nimbo logged the refusal")


@case
def the_fake_saw_no_fault_and_no_user_id_in_clear(session):
    check_eq(FAKE.violations(), [], "the fake's complaints")
    for request in FAKE.control("/_fake/requests"):
        if not request.get("tls"):
            check(ANON_UID not in json.dumps(request), "the user id went over plain http: %r" % request)


def main():
    parser = st.arg_parser(gui=False)
    parser.add_argument("--fake-nimbo-proto", required=True, help="message classes of the fake online service")
    args = parser.parse_args()
    try:
        FAKE.start(args.fake_nimbo_proto)
        env = st.fcitx_env(args.preload)
        env.update(FAKE.env())
        env.update({"KESTIME_TEST_BACKGROUND": "1", "KESTIME_TEST_BACKGROUND_PERIOD": str(PERIOD_SECONDS)})
        with kf.FcitxSession(args.devtree, seed=seed, env=env, keep_home=args.keep_home) as session:
            session.wait_engine_ready()
            tally = st.run_cases(TESTS, lambda fn: fn(session), stop_on_failure=True)
            passed, failed = tally.passed, tally.failed
            if failed:
                st.print_tail("module log (tail)", session.module_log(), 30)
                st.print_tail("kestime-nimbo log (tail)", program_log(session), 30)
            failed += st.fcitx_exited(session)
    except kf.SessionError as exc:
        st.session_failed(exc)
        passed, failed = 0, 1
    finally:
        FAKE.stop()
    return st.summary(passed, failed)


if __name__ == "__main__":
    sys.exit(main())
