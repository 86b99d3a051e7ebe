#!/usr/bin/python3
"""Refused-flood benchmark: another user (uid 65534) floods the module's panel
IPC with requests that are all refused, and with bare connections
(ime_ipc_flood), while the user types
and the user's own panel connects and is answered. For each build given (the
previous revision's devtree and this one's, one after the other in one run):
the key round trip (median, p95, max), the own panel's connect time (its new
connection ready) and answer time (connected, logged in and a heartbeat
answered), the module's accept queue at its largest, fcitx's CPU, resident
size and the lines its log gains about refused peers, quiet and during the
flood, and the resident size after it. Not a test.

With --large-table PAIRS the whole run goes into a network namespace of its
own, and another user holds PAIRS loopback connections of its own (two rows of
the socket tables each) from a "table" phase on, the flood coming on top.

    /usr/bin/python3 bench_ipc_flood.py --devtree <build>/fcitx-devtree --flood <ime_ipc_flood>
        --grpc-python <build>/ime_grpc/python [--before-devtree <old build>/fcitx-devtree]
        [--large-table 36000]
"""
import argparse
import contextlib
import glob
import os
import queue
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
import kestime_fcitx as kf  # noqa: E402
from bench_typing import WORDS  # noqa: E402
from socket_crowd import NOBODY, SocketCrowd, own_network_namespace, table_rows  # noqa: E402



def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime


def resident_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return -1.0


def refusal_lines(session):
    """Lines about refused peers in the module's log and its backups."""
    count = 0
    for path in glob.glob(session.path(".cache", "tavrin", "ime", "fcitx-kestime.log*")):
        with open(path, "rb") as f:
            count += f.read().count(b"refused")
    return count


class Panel:
    """The user's own panel: a new connection, a login and a heartbeat."""

    def __init__(self, grpc_dir, port):
        sys.path.insert(0, grpc_dir)
        import grpc
        import ime_pb2
        import ime_pb2_grpc
        self.grpc, self.pb, self.pb_grpc, self.port = grpc, ime_pb2, ime_pb2_grpc, port

    def times_ms(self):
        """Milliseconds to the new connection's readiness and to the
        heartbeat's answer; None when either failed."""
        start = time.perf_counter()
        channel = self.grpc.insecure_channel("127.0.0.1:%d" % self.port,
                                             options=[("grpc.use_local_subchannel_pool", 1)])
        outgoing = queue.Queue()
        for command in ("login", "heartbeat"):
            outgoing.put(self.pb.ImeParam(clientname="SpecificHwr", command=command))
        call = None
        try:
            self.grpc.channel_ready_future(channel).result(timeout=10)
            connected = (time.perf_counter() - start) * 1000.0
            call = self.pb_grpc.ImeStub(channel).createRec(iter(outgoing.get, None), timeout=10)
            next(call)
            times = (connected, (time.perf_counter() - start) * 1000.0)
        except (self.grpc.RpcError, self.grpc.FutureTimeoutError, StopIteration):
            times = None
        outgoing.put(None)
        if call is not None:
            call.cancel()
        channel.close()
        return times


def accept_queue(port):
    """Connections waiting in the module's accept queue (ss's Recv-Q of its listener)."""
    out = subprocess.run(["ss", "-Hltn", "sport = :%d" % port], stdout=subprocess.PIPE, text=True).stdout.split()
    return int(out[1]) if len(out) > 1 and out[1].isdigit() else 0


def spread(values):
    return (min(values), statistics.median(values), max(values)) if values else None


def phase(session, ic, panel, seconds):
    """Types and asks the panel for `seconds`; the figures of that time."""
    pid = session.fcitx.pid
    ticks, logs, start = cpu_ticks(pid), refusal_lines(session), time.monotonic()
    keys, connects, answers, failed, peak, backlog = [], [], [], 0, resident_mb(pid), 0
    next_panel, i = start, 0
    while time.monotonic() - start < seconds:
        word = WORDS[i % len(WORDS)]
        i += 1
        for key in [ord(c) for c in word] + [kf.KEY_SPACE]:
            t = time.perf_counter()
            ic.key(key)
            keys.append((time.perf_counter() - t) * 1000.0)
        ic.take_commits()
        if time.monotonic() >= next_panel:
            backlog = max(backlog, accept_queue(panel.port))
            times = panel.times_ms()
            if times is None:
                failed += 1
            else:
                connects.append(times[0])
                answers.append(times[1])
            next_panel = time.monotonic() + 1.0
            peak = max(peak, resident_mb(pid))
    wall = time.monotonic() - start
    keys.sort()
    return {
        "key_med": statistics.median(keys), "key_p95": keys[int(len(keys) * 0.95)], "key_max": keys[-1],
        "connect": spread(connects), "panel": spread(answers), "queue": backlog,
        "panel_failed": failed, "panel_calls": failed + len(answers),
        "cpu": (cpu_ticks(pid) - ticks) / os.sysconf("SC_CLK_TCK") / wall * 100.0,
        "rss": peak, "log_lines": (refusal_lines(session) - logs) / wall,
    }


def run_build(label, devtree, args, quiet_rows):
    # The sockets an earlier flood left (closing, TIME_WAIT) are gone first.
    deadline = time.monotonic() + 120
    while table_rows() > quiet_rows + 500 and time.monotonic() < deadline:
        time.sleep(1)
    with kf.FcitxSession(devtree) as session:
        session.wait_engine_ready()
        ic = session.new_context("bench-ipc-flood")
        panel = Panel(args.grpc_python, session.ipc_port())
        phase(session, ic, panel, 2)  # warm-up
        phases = [("quiet", phase(session, ic, panel, args.seconds))]
        with SocketCrowd(args.large_table) if args.large_table else contextlib.nullcontext():
            if args.large_table:
                phases.append(("table", phase(session, ic, panel, args.seconds)))
            flood = subprocess.Popen(["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups",
                                      args.flood, "--port", str(session.ipc_port()), "--seconds",
                                      str(args.seconds + 2), "--threads", str(args.threads), "--raw",
                                      str(args.raw)], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            time.sleep(1.0)
            phases.append(("flood", phase(session, ic, panel, args.seconds)))
            attacker = flood.communicate(timeout=120)[0].strip()
        time.sleep(args.settle)
        after_rss = resident_mb(session.fcitx.pid)
        listening = panel.times_ms() is not None
    return label, phases, after_rss, attacker, listening


def fmt_spread(values):
    return "%.0f / %.0f / %.0f" % values if values else "none"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--devtree", required=True)
    parser.add_argument("--before-devtree", default="")
    parser.add_argument("--flood", required=True, help="ime_ipc_flood")
    parser.add_argument("--grpc-python", required=True)
    parser.add_argument("--seconds", type=int, default=15)
    parser.add_argument("--threads", type=int, default=32, help="threads opening refused streams")
    parser.add_argument("--raw", type=int, default=4, help="threads that only connect and close")
    parser.add_argument("--settle", type=int, default=10, help="seconds after the flood before the last size")
    parser.add_argument("--large-table", type=int, default=0, metavar="PAIRS",
                        help="another user's loopback connections held from the table phase on")
    args = parser.parse_args()
    if args.large_table:
        own_network_namespace()

    builds = ([("before", args.before_devtree)] if args.before_devtree else []) + [("now", args.devtree)]
    quiet_rows = table_rows()
    rows = [run_build(label, devtree, args, quiet_rows) for label, devtree in builds]
    print("flood: %d stream and %d connect threads of uid %d, %d s; panel: new connection ready, then login and "
          "heartbeat answered" % (args.threads, args.raw, NOBODY, args.seconds))
    if args.large_table:
        print("table: uid %d holds %d loopback connections from the table phase on" % (NOBODY, args.large_table))
    print("%-7s %-6s %-22s %-20s %-22s %-7s %-9s %-8s %-8s" % (
        "build", "phase", "key med/p95/max ms", "connect min/med/max", "answer min/med/max ms", "queue",
        "fcitx CPU", "RSS MB", "refusal log lines/s"))
    for label, phases, after_rss, attacker, listening in rows:
        for name, p in phases:
            failed = " (%d of %d failed)" % (p["panel_failed"], p["panel_calls"]) if p["panel_failed"] else ""
            print("%-7s %-6s %-22s %-20s %-22s %-7d %-9s %-8.0f %-8.1f" % (
                label, name, "%.2f / %.2f / %.1f" % (p["key_med"], p["key_p95"], p["key_max"]),
                fmt_spread(p["connect"]), fmt_spread(p["panel"]) + failed, p["queue"], "%.0f%%" % p["cpu"],
                p["rss"], p["log_lines"]))
        print("%-7s after: RSS %.0f MB %d s after the flood; panel served: %s; %s"
              % (label, after_rss, args.settle, "yes" if listening else "NO", attacker))
    return 0


if __name__ == "__main__":
    sys.exit(main())
