"""Another user's crowd of loopback sockets, for the tests and benchmarks of
the panel IPC's peer check: a program of uid 65534 that holds many connected
pairs of its own (each a row or two of the machine's socket tables) and
floods a port with bare connections meanwhile; and a network namespace of the
run's own, so that the crowd's rows slow nothing else on the machine.
"""
import os
import resource
import subprocess
import sys

NOBODY = 65534

# argv: pairs, port to flood (0: none), flooding threads. Prints "holding N"
# once its pairs are connected; floods until its input closes, then resets
# every socket (nothing is left waiting in TIME_WAIT) and prints "flooded N".
_CROWD = r"""
import resource, socket, struct, sys, threading
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
pairs, port, threads = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
held, listener, made = [], None, 0
while made < pairs:
    # Fewer connections a listener than a source address has ports.
    if made % 20000 == 0:
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(4096)
        held.append(listener)
    held.append(socket.create_connection(listener.getsockname()))
    held.append(listener.accept()[0])
    made += 1
print("holding %d" % made, flush=True)
stop, count = threading.Event(), [0] * threads

def flood(i):
    while not stop.is_set():
        try:
            socket.create_connection(("127.0.0.1", port), timeout=2).close()
            count[i] += 1
        except OSError:
            pass

workers = [threading.Thread(target=flood, args=(i,)) for i in range(threads if port else 0)]
for w in workers:
    w.start()
sys.stdin.read()
stop.set()
for w in workers:
    w.join()
for s in held:
    s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    s.close()
print("flooded %d" % sum(count), flush=True)
"""


class SocketCrowd:
    """Another user's `pairs` loopback connections, and `threads` threads
    connecting to `port` and closing again, as long as the with-block runs.
    The pairs are shared among as many programs as the descriptor limit asks
    for. `flooded` is the count of the flood's connections afterwards."""

    def __init__(self, pairs, port=0, threads=0, uid=NOBODY):
        per = max(1, (resource.getrlimit(resource.RLIMIT_NOFILE)[1] - 1024) // 2)
        shares = [min(per, pairs - i) for i in range(0, max(pairs, 1), per)]
        self.argvs = [["setpriv", "--reuid=%d" % uid, "--regid=%d" % uid, "--clear-groups", "/usr/bin/python3",
                       "-c", _CROWD, str(share), str(port if i == 0 else 0), str(threads)]
                      for i, share in enumerate(shares)]
        self.processes = []
        self.flooded = 0

    def __enter__(self):
        for argv in self.argvs:
            self.processes.append(subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                                   stderr=subprocess.STDOUT, text=True, cwd="/"))
        for process in self.processes:
            line = process.stdout.readline()
            if not line.startswith("holding"):
                self.__exit__()
                raise RuntimeError("another user's sockets were not made: %s%s" % (line, process.stdout.read()))
        return self

    def __exit__(self, *exc):
        for process in self.processes:
            process.stdin.close()
        for process in self.processes:
            for line in process.stdout.read().splitlines():
                if line.startswith("flooded"):
                    self.flooded += int(line.split()[1])
            process.wait(timeout=120)
            process.stdout.close()
        return False


def _tables():
    """The text of this network namespace's socket tables, one for each family."""
    texts = []
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        with open(table) as f:
            texts.append(f.read())
    return texts


def table_rows():
    """Rows of the socket tables (each table's header line not counted)."""
    return sum(text.count("\n") - 1 for text in _tables())


def table_bytes():
    """The size of one read of the socket tables."""
    return sum(len(text) for text in _tables())


def own_network_namespace():
    """Runs this script again in a network namespace of its own, its loopback
    up, and exits with its code; returns at once inside it, or where no
    namespace can be made (the run then shares the machine's)."""
    if os.environ.get("KESTIME_OWN_NETNS") == "1":
        subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
        return
    if subprocess.run(["unshare", "--net", "true"], stderr=subprocess.DEVNULL).returncode != 0:
        return
    env = dict(os.environ, KESTIME_OWN_NETNS="1")
    sys.exit(subprocess.run(["unshare", "--net", "--", sys.executable] + sys.argv, env=env).returncode)
