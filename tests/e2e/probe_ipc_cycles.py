#!/usr/bin/python3
"""Panel cycle probe: the user's own panel client connects, logs in, has a
heartbeat answered and closes, N times, several at once, against the module in
the private fcitx session. Prints the failed cycles by kind (the step, gRPC's
status and text), fcitx's resident size every so many cycles and some seconds
after the last, its threads, and the warnings and errors its log gained, by
kind. Not a test.

    /usr/bin/python3 probe_ipc_cycles.py --devtree <build>/fcitx-devtree
        --grpc-python <build>/ime_grpc/python [--cycles 20000] [--parallel 4]
        [--names same|own] [--every 1000] [--settle 20] [--malloc] [--malloc-every N]

--malloc (needs gdb): glibc's own heap figures of fcitx at the start and at the
end, then malloc_trim(0) and the resident size after it; --malloc-every N
adds the bytes in use to every sample whose cycle count is a multiple of N.

--names same: every client logs in as "SpecificHwr" (as the flood benchmark's
panel does); own: each of the parallel clients has a name of its own, as the
panels of a desktop do.
"""
import argparse
import collections
import glob
import os
import queue
import re
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
import kestime_fcitx as kf  # noqa: E402


def status_value(pid, key):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return -1


def resident_mb(pid):
    return status_value(pid, "VmRSS") / 1024.0


ARENA = 64 << 20  # glibc's heap of a thread arena: reserved whole, aligned to its size


def arena_heaps(pid):
    """Anonymous writable mappings that start a 64 MB aligned heap of glibc's
    thread arenas: their count and the resident MB they hold."""
    count, rss, heap = 0, 0, False
    with open("/proc/%d/smaps" % pid) as f:
        for line in f:
            head = re.match(r"^([0-9a-f]+)-([0-9a-f]+) (\S+) \S+ \S+ (\d+)\s*(\S*)", line)
            if head:
                lo, hi = int(head.group(1), 16), int(head.group(2), 16)
                heap = (lo % ARENA == 0 and hi - lo <= ARENA and head.group(3).startswith("rw")
                        and head.group(4) == "0" and not head.group(5))
                count += heap
            elif heap and line.startswith("Rss:"):
                rss += int(line.split()[1])
    return count, rss / 1024.0


def malloc_figures(session, trim=False):
    """glibc's own figures of fcitx's heap, read through gdb (fcitx stops for
    a moment): the bytes its arenas hold from the system and the bytes in use;
    with `trim`, malloc_trim(0) is called afterwards (the free pages go back)."""
    out = session.path("fcitx-stdout.log")
    with open(out, "rb") as f:
        f.seek(0, os.SEEK_END)
        start = f.tell()
    commands = ["-ex", "call (void)malloc_stats()", "-ex", "call (void)fflush(0)"]
    if trim:
        commands += ["-ex", "call (int)malloc_trim(0)"]
    try:
        subprocess.run(["gdb", "-p", str(session.fcitx.pid), "-batch", "-nx"] + commands,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    except (OSError, subprocess.TimeoutExpired):
        return None
    with open(out, "rb") as f:
        f.seek(start)
        text = f.read().decode(errors="replace")
    total = text.rsplit("Total (incl. mmap):", 1)[-1]
    system = re.search(r"system bytes\s*=\s*(\d+)", total)
    in_use = re.search(r"in use bytes\s*=\s*(\d+)", total)
    arenas = text.count("Arena ")
    if not system or not in_use:
        return None
    return int(system.group(1)) / 1048576.0, int(in_use.group(1)) / 1048576.0, arenas


def log_kinds(session):
    """Warning and error lines of the module's log and its backups, by kind
    (numbers, addresses and peers masked)."""
    kinds = collections.Counter()
    for path in glob.glob(session.path(".cache", "tavrin", "ime", "fcitx-kestime*")):
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                if "][WAN][" not in line and "][ERR][" not in line:
                    continue
                text = line.split("]", 4)[-1]
                text = re.sub(r"0x[0-9a-f]+", "<p>", text)
                text = re.sub(r"\d+", "N", text).strip()
                kinds[text[-150:]] += 1
    return kinds


class Panel:
    """One panel cycle: a new connection, "login", "heartbeat" and its
    answer, close. None when it was answered, else what went wrong."""

    def __init__(self, grpc_dir, port, timeout):
        sys.path.insert(0, grpc_dir)
        import grpc
        import ime_pb2
        import ime_pb2_grpc
        self.grpc, self.pb, self.pb_grpc, self.port, self.timeout = grpc, ime_pb2, ime_pb2_grpc, port, timeout

    def cycle(self, name):
        channel = self.grpc.insecure_channel("127.0.0.1:%d" % self.port,
                                             options=[("grpc.use_local_subchannel_pool", 1)])
        outgoing = queue.Queue()
        for command in ("login", "heartbeat"):
            outgoing.put(self.pb.ImeParam(clientname=name, command=command))
        call = self.pb_grpc.ImeStub(channel).createRec(iter(outgoing.get, None), timeout=self.timeout)
        try:
            reply = next(call)
            if reply.command != "heartbeat" or not reply.response:
                failure = "answer: not a heartbeat reply (%s)" % reply.command
            else:
                failure = None
        except StopIteration:
            failure = "answer: stream ended unanswered, status %s %r" % (call.code(), call.details())
        except self.grpc.RpcError as e:
            # Login and heartbeat are only written: a failed connection shows here too.
            step = "connect" if e.code() == self.grpc.StatusCode.UNAVAILABLE else "answer"
            failure = "%s: %s %r" % (step, e.code(), e.details())
        outgoing.put(None)
        call.cancel()
        channel.close()
        return failure


class Probe:
    def __init__(self, session, args):
        self.session, self.args = session, args
        self.pid = session.fcitx.pid
        self.panel = Panel(args.grpc_python, session.ipc_port(), args.timeout)
        self.lock = threading.Lock()
        self.done = 0
        self.failures = collections.Counter()
        self.first_failure_at = {}
        self.samples = []  # (cycles, seconds, RSS MB, threads, arenas, arena MB)
        self.start = time.monotonic()

    def sample(self, cycles):
        arenas, arena_mb = arena_heaps(self.pid)
        in_use = -1.0
        if self.args.malloc_every and cycles % self.args.malloc_every == 0:
            figures = malloc_figures(self.session)
            in_use = figures[1] if figures else -1.0
        self.samples.append((cycles, time.monotonic() - self.start, resident_mb(self.pid),
                             status_value(self.pid, "Threads"), arenas, arena_mb, in_use))

    def worker(self, index):
        name = "SpecificHwr" if self.args.names == "same" else "SpecificHwr%d" % index
        while True:
            with self.lock:
                if self.done + self.running >= self.args.cycles:
                    return
                self.running += 1
            failure = self.panel.cycle(name)
            with self.lock:
                self.running -= 1
                self.done += 1
                if failure:
                    self.failures[failure] += 1
                    self.first_failure_at.setdefault(failure, self.done)
                if self.done % self.args.every == 0:
                    self.sample(self.done)

    def run(self):
        self.running = 0
        self.heap = []  # (when, glibc's figures)
        if self.args.malloc:
            self.heap.append(("start", malloc_figures(self.session)))
        self.sample(0)
        threads = [threading.Thread(target=self.worker, args=(i,)) for i in range(self.args.parallel)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.wall = time.monotonic() - self.start
        if self.samples[-1][0] != self.done:
            self.sample(self.done)
        time.sleep(self.args.settle)
        self.sample(-1)
        if self.args.malloc:
            self.heap.append(("after, then trimmed", malloc_figures(self.session, trim=True)))
            self.trimmed_rss = resident_mb(self.pid)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--devtree", required=True)
    parser.add_argument("--grpc-python", required=True)
    parser.add_argument("--cycles", type=int, default=20000)
    parser.add_argument("--parallel", type=int, default=4)
    parser.add_argument("--names", choices=("same", "own"), default="same")
    parser.add_argument("--every", type=int, default=1000, help="cycles between two samples")
    parser.add_argument("--settle", type=int, default=20, help="seconds after the last cycle before the last sample")
    parser.add_argument("--timeout", type=float, default=10, help="seconds a cycle may take")
    parser.add_argument("--malloc", action="store_true",
                        help="glibc's heap figures at the start and at the end, then malloc_trim (through gdb)")
    parser.add_argument("--malloc-every", type=int, default=0,
                        help="glibc's bytes in use at every sample whose cycle count is a multiple of this")
    parser.add_argument("--keep-home", action="store_true", help="keep the session's home (its logs)")
    args = parser.parse_args()

    with kf.FcitxSession(args.devtree, keep_home=args.keep_home) as session:
        if args.keep_home:
            print("session home:", session.home)
        session.wait_engine_ready()
        probe = Probe(session, args)
        probe.run()
        kinds = log_kinds(session)

    failed = sum(probe.failures.values())
    print("%s: %d cycles (%d at once, names %s) in %.0f s; %d failed"
          % (args.devtree, probe.done, args.parallel, args.names, probe.wall, failed))
    for failure, n in probe.failures.most_common():
        print("  %6d  %s (first at cycle %d)" % (n, failure, probe.first_failure_at[failure]))
    print("%8s %8s %8s %8s %14s %12s" % ("cycles", "seconds", "RSS MB", "threads", "arenas (MB)", "in use MB"))
    for cycles, seconds, rss, threads, arenas, arena_mb, in_use in probe.samples:
        label = "+%ds" % args.settle if cycles < 0 else str(cycles)
        print("%8s %8.0f %8.1f %8d %8d (%.1f) %12s" % (label, seconds, rss, threads, arenas, arena_mb,
                                                      "%.1f" % in_use if in_use >= 0 else ""))
    for when, figures in probe.heap:
        if figures:
            print("glibc heap %s: %.1f MB from the system, %.1f MB in use, %d arenas" % ((when,) + figures))
        else:
            print("glibc heap %s: not read (gdb)" % when)
    if args.malloc:
        print("RSS after malloc_trim: %.1f MB" % probe.trimmed_rss)
    print("module log, warnings and errors by kind:")
    for text, n in kinds.most_common(25):
        print("  %6d  %s" % (n, text))
    return 0


if __name__ == "__main__":
    sys.exit(main())
