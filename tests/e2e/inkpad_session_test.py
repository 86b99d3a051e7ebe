#!/usr/bin/python3
"""End-to-end test of the handwriting panel: inkpad runs in the private
headless fcitx session with the build tree's module, and xdotool writes on its
real window. Strokes of 十 come back with 十 first, "首选上屏" commits it to a
D-Bus client, strokes written while the panel is held keep every point, the
strip's backspace key reaches the focused xev window, and the line page
recognises 十口木. Screenshots of both tabs in each state of the
strip, and of the pen dialog, stay in the build tree. Prints "N passed, N failed".

    /usr/bin/python3 inkpad_session_test.py --devtree <build>/fcitx-devtree --inkpad <build>/inkpad/inkpad
        --layout-probe <build>/inkpad/tests/inkpad_layout_probe --out-dir <build>/tests/e2e
        [--preload <sanitizer runtimes>] [--nss-wrapper <libnss_wrapper.so>]
"""
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
import kestime_fcitx as kf  # noqa: E402
import session_test as st  # noqa: E402
from session_test import Failure, check, check_eq, wait_for  # noqa: E402

WINDOW_SIZE = (620, 430)
# The pen dialog's fixed form: its size, the pen-lift switch and 取消.
PEN_DIALOG_SIZE = (470, 300)
PEN_LIFT_SWITCH = (50, 204)
PEN_CANCEL = (415, 272)
# The module logs each recognition's reply; the words only with the decoding log on.
RESP = re.compile(r"GrpcWapper::onNotifyHwr \| resp: (\{.*\})")

# Strokes in a 100 x 100 box, in the usual stroke order (polylines).
SHI = [[(10, 45), (90, 45)], [(50, 10), (50, 90)]]
KOU = [[(25, 30), (25, 70)], [(25, 30), (75, 30), (75, 70)], [(25, 70), (75, 70)]]
MU = [[(10, 35), (90, 35)], [(50, 10), (50, 90)], [(48, 35), (15, 75)], [(52, 35), (85, 75)]]

TESTS = st.Cases()
case = TESTS.case


def seed_user_files(home):
    # The decoding log puts the recognised words into the module's log.
    st.write_settings(home, "[common]\nprint_decoding_log=true\n")


class Panel:
    """The running inkpad, its window, and where its controls sit."""

    def __init__(self, session):
        self.session = session
        code, output = session.run_program([ARGS.layout_probe], env={"ASAN_OPTIONS": "detect_leaks=0"})
        if code != 0:
            raise kf.SessionError("layout probe exited with %s: %s" % (code, output))
        self.layout = {}
        for line in output.splitlines():
            parts = line.split()
            if len(parts) == 5 and all(p.lstrip("-").isdigit() for p in parts[1:]):
                self.layout[parts[0]] = tuple(int(p) for p in parts[1:])
        self.program = session.launch([ARGS.inkpad])
        self.program.wait_for_output("main | inkpad window shown")
        self.window = self.program.window()

    def rect(self, name):
        if name not in self.layout:
            raise Failure("the layout probe did not place %s" % name)
        return self.layout[name]

    def click(self, name):
        x, y, w, h = self.rect(name)
        self.session.click(self.window, x + w // 2, y + h // 2)

    def write(self, area, strokes, left, top, size):
        """Writes strokes (in a 100 x 100 box) scaled to `size` pixels at (left, top) of the area."""
        ax, ay, _, _ = self.rect(area)
        for stroke in strokes:
            points = [(ax + left + x * size // 100, ay + top + y * size // 100) for x, y in stroke]
            args = ["mousemove", "--window", self.window, points[0][0], points[0][1], "mousedown", 1]
            for (x1, y1), (x2, y2) in zip(points, points[1:]):
                for i in range(1, 9):
                    # A pause between moves keeps the toolkit from merging them (and the corners).
                    args += ["mousemove", "--window", self.window, x1 + (x2 - x1) * i // 8, y1 + (y2 - y1) * i // 8,
                             "sleep", "0.01"]
            args += ["mouseup", 1]
            self.session.xdotool(*args)
            # Past the area's 200 ms debounce: each stroke is recognised.
            time.sleep(0.3)


def replies(session):
    """Word lists of the module's recognition replies so far, in order."""
    out = []
    for match in RESP.finditer(session.module_log()):
        try:
            out.append([item["word"] for item in json.loads(match.group(1)).get("results", [])])
        except ValueError:
            pass
    return out


def wait_for_first_word(session, word, after):
    def seen():
        for words in replies(session)[after:]:
            if words and words[0] == word:
                return words
        return None
    try:
        return wait_for(seen, "a reply with %s first" % word)
    except Failure:
        raise Failure("no reply with %s first; replies: %r" % (word, replies(session)[after:]))


def wait_for_candidates_shown(panel, since):
    """Waits until the page shows the reply to the panel's last recognition
    request after `since` (its output mark()), once the module has answered it:
    a click on the candidates before then meets the ones shown before. The
    panel drops the replies to its earlier requests unlogged, so a reply's line
    after the last request's is that request's; the reply is taken in on the
    client library's thread and reaches the page's labels later, on the
    panel's own, which logs when they hold it."""
    def shown():
        out = panel.program.output(since)
        last = max(out.rfind("invokeOfflineEngine, point sizes="), out.rfind("invokeOnlineEngine, point sizes="))
        reply = out.find("ImeHWRegionLabel::onNotify |", last) if last >= 0 else -1
        return reply >= 0 and "candidates shown" in out[reply:]
    wait_for(shown, "the panel to show the reply to its last request")


def wait_for_commit(ic, text):
    # A bound for a commit that never comes only: a busy machine may be slow.
    deadline = time.monotonic() + 60
    while text not in "".join(ic.commits) and time.monotonic() < deadline:
        ic.pump(0.05)
    return ic.take_commits()


# ---------------------------------------------------------------------------
@case
def window_has_the_panel_size(session, ic, panel, keys):
    check_eq(session.window_geometry(panel.window)[2:], WINDOW_SIZE, "window size")
    check_eq(panel.rect("window")[2:], WINDOW_SIZE, "window size the probe laid out")
    check_eq(session.current_im(), "kestime", "current input method")


@case
def strokes_of_shi_show_shi_first(session, ic, panel, keys):
    before = len(replies(session))
    start = panel.program.mark()
    _, _, w, h = panel.rect("single_area")
    size = min(w, h) - 100
    panel.write("single_area", SHI, (w - size) // 2, (h - size) // 2, size)
    words = wait_for_first_word(session, "十", before)
    check(len(words) > 1, "more candidates than 十: %r" % words)
    wait_for_candidates_shown(panel, start)
    time.sleep(0.3)  # the candidates are painted
    session.screenshot(os.path.join(ARGS.out_dir, "inkpad_single_page.png"), panel.window)


@case
def first_screen_commits_shi(session, ic, panel, keys):
    panel.click("single_first_screen")
    check_eq(wait_for_commit(ic, "十"), "十", "committed text")
    # The panel sent the first candidate's label; the decoding log is on, so its log shows it.
    panel.program.wait_for_output("on screen: 十")
    check(keys.has_focus(), "the click took the focus from the xev window")


@case
def strokes_written_while_the_panel_is_held_keep_every_point(session, ic, panel, keys):
    """Moves that pile up while the panel cannot run (a loaded machine) all
    reach the area, none merged into the next: a merged stroke loses its
    corners and a line page reads 口 as 囗."""
    _, _, w, h = panel.rect("single_area")
    size = min(w, h) - 100
    start = panel.program.mark()
    os.kill(panel.program.pid, signal.SIGSTOP)
    try:
        panel.write("single_area", SHI, (w - size) // 2, (h - size) // 2, size)
    finally:
        os.kill(panel.program.pid, signal.SIGCONT)
    # Each stroke: the press, eight moves and the release.
    def sizes():
        return [int(n) for n in re.findall(r"invokeOfflineEngine, point sizes= (\d+)",
                                           panel.program.output(start))]
    try:
        wait_for(lambda: max(sizes(), default=0) >= 2 * 10, "the held strokes recognised")
    except Failure:
        raise Failure("points of the two strokes recognised: %r, expected 20" % sizes())
    wait_for_candidates_shown(panel, start)
    panel.click("single_first_screen")
    check_eq(wait_for_commit(ic, "十"), "十", "committed text")


@case
def strip_backspace_reaches_the_focused_window(session, ic, panel, keys):
    keys.take_focus()
    before = keys.keys().count("BackSpace")
    panel.click("single_backspace")
    wait_for(lambda: keys.keys().count("BackSpace") > before, "BackSpace in the xev window")
    check_eq(keys.keys()[-1], "BackSpace", "last key recorded")
    check(keys.has_focus(), "the click took the focus from the xev window")
    check_eq(ic.take_commits(), "", "nothing committed to the D-Bus client")


@case
def line_page_recognises_shi_kou_mu(session, ic, panel, keys):
    panel.click("line_tab")
    time.sleep(0.5)
    before = len(replies(session))
    start = panel.program.mark()
    _, _, w, h = panel.rect("line_area")
    size = 80
    top = max(20, (h - size) // 2)
    for k, strokes in enumerate((SHI, KOU, MU)):
        panel.write("line_area", strokes, 40 + k * (size + 30), top, size)
    wait_for_first_word(session, "十口木", before)
    wait_for_candidates_shown(panel, start)
    time.sleep(0.3)
    session.screenshot(os.path.join(ARGS.out_dir, "inkpad_line_page.png"), panel.window)
    panel.click("line_first_screen")
    check_eq(wait_for_commit(ic, "十口木"), "十口木", "committed line")


@case
def every_state_is_shot(session, ic, panel, keys):
    """A screenshot of each tab with each strip category, as one row and as the
    full table, then of the pen dialog with the pen-lift switch off and on."""
    for tab in ("single", "line"):
        panel.click("%s_tab" % tab)
        for category in range(4):
            panel.click("%s_category%d" % (tab, category))
            shot(session, panel.window, "inkpad_%s_category%d_row.png" % (tab, category))
            if category == 0:
                continue
            panel.click("%s_expand" % tab)
            shot(session, panel.window, "inkpad_%s_category%d_full.png" % (tab, category))
            panel.click("%s_expand" % tab)  # the collapse button stands in its place
    panel.click("settings")
    dialog = wait_for(lambda: [w for w in session.windows_of(panel.program.pid) if w != panel.window],
                      "the pen dialog")[0]
    check_eq(session.window_geometry(dialog)[2:], PEN_DIALOG_SIZE, "pen dialog size")
    for state in ("off", "on"):
        shot(session, dialog, "inkpad_pen_dialog_lift_%s.png" % state)
        session.click(dialog, *PEN_LIFT_SWITCH)
    session.click(dialog, *PEN_CANCEL)  # the switch is back off; nothing stored
    wait_for(lambda: dialog not in session.windows_of(panel.program.pid), "the pen dialog to close")


@case
def panel_log_is_private_and_shows_no_text_at_the_default_level(session, ic, panel, keys):
    """With the decoding log off the panel logs a commit by its length only, in
    a log that only the user can read."""
    settings = st.settings_file(session)
    with open(settings, encoding="utf-8") as f:
        text = f.read()
    with open(settings, "w", encoding="utf-8") as f:
        f.write(text.replace("print_decoding_log=true", "print_decoding_log=false"))
    log = session.path(".cache", "tavrin", "inkpad", "inkpad.log")
    start = os.path.getsize(log)
    panel.click("single_tab")
    time.sleep(0.5)
    # The module reads its settings at the next input reset: its replies still show the words.
    before = len(replies(session))
    shown_since = panel.program.mark()
    _, _, w, h = panel.rect("single_area")
    size = min(w, h) - 100
    panel.write("single_area", SHI, (w - size) // 2, (h - size) // 2, size)
    wait_for_first_word(session, "十", before)
    wait_for_candidates_shown(panel, shown_since)
    panel.click("single_first_screen")
    check_eq(wait_for_commit(ic, "十"), "十", "committed text")
    panel.program.wait_for_output("on screen: <3 bytes>")
    check_eq(os.stat(log).st_mode & 0o777, 0o600, "mode of inkpad.log")
    check_eq(os.stat(os.path.dirname(log)).st_mode & 0o777, 0o700, "mode of the log's folder")
    with open(log, "rb") as f:
        f.seek(start)
        written = f.read().decode("utf-8", errors="replace")
    check("on screen: <3 bytes>" in written, "the commit's length in inkpad.log: %r" % written[-2000:])
    check("十" not in written, "committed text in inkpad.log: %r" % written[-2000:])


def shot(session, window, name):
    st.settled_screenshot(session, window, os.path.join(ARGS.out_dir, name))


def plant_foreign_lock(session):
    """Another user's lock under the name the toolkit's own check used in TMPDIR,
    naming that user's running process called "inkpad" (a lock the toolkit
    honoured): it must not stop the panel. Returns the process, or None when
    this test cannot act as another user."""
    if os.geteuid() != 0:
        return None
    folder = tempfile.mkdtemp(prefix="kestime-decoy-")
    os.chmod(folder, 0o755)
    decoy = os.path.join(folder, "inkpad")
    shutil.copy("/bin/sleep", decoy)
    os.chmod(decoy, 0o755)
    process = subprocess.Popen([decoy, "600"], user=65534, group=65534, extra_groups=[])
    wait_for(lambda: os.path.basename(os.readlink("/proc/%d/exe" % process.pid)) == "inkpad", "the decoy to run")
    tmp = session.program_env()["TMPDIR"]
    os.chmod(tmp, 0o1777)
    planted = os.path.join(tmp, "_d_dtk_single_instance_%d_inkpad.lock" % os.getuid())
    with open(planted, "w") as f:
        f.write("%d\ninkpad\n%s\n" % (process.pid, socket.gethostname()))
    os.chown(planted, 65534, 65534)
    return process


def run(session):
    session.wait_engine_ready()
    ic = session.new_context("inkpad-e2e")
    # An input reset makes this context's input method current; the panel's
    # commits go to it.
    ic.reset()
    keys = session.key_recorder()
    decoy = plant_foreign_lock(session)
    try:
        panel = Panel(session)
        tally = st.run_cases(TESTS, lambda fn: fn(session, ic, panel, keys))
    finally:
        if decoy:
            decoy.kill()
            decoy.wait()
            shutil.rmtree(os.path.dirname(decoy.args[0]), ignore_errors=True)
    if tally.failed:
        print("--- layout ---\n%r" % panel.layout)
        st.print_tail("inkpad output (tail)", panel.program.output(), 40)
        st.print_tail("module log (tail)", session.module_log(), 40)
        st.print_tail("xev output (tail)", keys.output(), 20)
    failed = tally.failed + st.program_exited(panel.program, "inkpad")
    return tally.passed, failed + st.fcitx_exited(session)


def main():
    global ARGS
    parser = st.arg_parser()
    parser.add_argument("--inkpad", required=True, help="the inkpad program")
    parser.add_argument("--layout-probe", required=True, help="inkpad_layout_probe")
    ARGS = parser.parse_args()
    return st.run_gui_session(ARGS, run, seed=seed_user_files)


if __name__ == "__main__":
    sys.exit(main())
