#!/usr/bin/python3
"""End-to-end test: a real fcitx daemon, headless, loads the build tree's
Kestime module from user add-on folders; a D-Bus client types into an input
context as a toolkit front end would. Prints "N passed, N failed".

    /usr/bin/python3 fcitx_session_test.py --devtree <build>/fcitx-devtree [--grpc-python <build>/ime_grpc/python]
"""
import configparser
import os
import queue
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
import kestime_fcitx as kf  # noqa: E402
import session_test as st  # noqa: E402
from fake_service import FakeNimbo  # noqa: E402
from session_test import Failure, Skip, check, check_eq  # noqa: E402

# Custom phrase seeded into "usercustom.bin": abbreviation, position, text.
CUSTOM_ABBR = "kst"
CUSTOM_TEXT = "塔文输入法"

TESTS = st.Cases()
case = TESTS.case


def seed_user_files(home):
    tavrin = os.path.join(home, ".config", "tavrin")
    # The settings programs write their defaults with Ctrl+Alt; the module
    # rewrites them to Ctrl+Shift and registers those.
    with open(os.path.join(tavrin, "inputmethod.ini"), "w", encoding="utf-8") as f:
        f.write("[common]\nenzh=1\ninput_mode=1\npreliminary_word_num=5\n"
                "[shortcut]\ninput_engine_enable=true\ninput_engine_value=Ctrl+Alt+X\nexchange_handle=1\n")
    line = "%s=1,%s\n" % (CUSTOM_ABBR, CUSTOM_TEXT)
    with open(os.path.join(tavrin, "usercustom.bin"), "wb") as f:
        f.write(b"\xff\xfe" + line.encode("utf-16-le"))


def commit_of(ic, keys, choose):
    ic.type(keys)
    ic.key(choose)
    return ic.take_commits()


# ---------------------------------------------------------------------------
@case
def module_is_current_input_method(session, ic):
    check_eq(session.current_im(), "kestime", "current input method")


@case
def nihao_space_commits_nihao(session, ic):
    ic.type("nihao")
    check_eq(ic.preedit, "ni'hao", "preedit")
    check(ic.candidates and ic.candidates[0] == "你好", "first candidate of nihao: %r" % ic.candidates)
    check_eq(ic.take_commits(), "", "nothing committed before the choice")
    ic.key(kf.KEY_SPACE)
    check_eq(ic.take_commits(), "你好", "committed text")
    check_eq(ic.preedit, "", "preedit after the commit")


@case
def digit_chooses_candidate(session, ic):
    # One syllable: every candidate covers the whole input.
    for digit in (2, 5):
        ic.type("shi")
        cands = list(ic.candidates)
        check(len(cands) >= digit, "at least %d candidates: %r" % (digit, cands))
        ic.key(ord(str(digit)))
        check_eq(ic.take_commits(), cands[digit - 1], "digit %d commits candidate %d" % (digit, digit))
        check_eq(ic.preedit, "", "input cleared after the choice")


@case
def partial_choice_then_rest(session, ic):
    ic.type("nihaoshijie")
    cands = list(ic.candidates)
    check("你好" in cands, "the partial word 你好 is offered: %r" % cands)
    ic.key(ord(str(cands.index("你好") + 1)))
    check_eq(ic.take_commits(), "", "a partial choice commits nothing yet")
    check(ic.preedit.startswith("你好"), "the chosen part leads the preedit: %r" % ic.preedit)
    check("世界" in ic.candidates, "the rest is converted: %r" % ic.candidates)
    ic.key(ord(str(ic.candidates.index("世界") + 1)))
    check_eq(ic.take_commits(), "你好世界", "the whole text commits once the rest is chosen")


@case
def paging_keys_turn_pages(session, ic):
    ic.type("shi")
    first = list(ic.candidates)
    check(len(first) == 5, "a page holds the candidate count (5): %r" % first)
    ic.key(kf.KEY_PAGE_DOWN)
    second = list(ic.candidates)
    check(second and second != first, "Page Down shows another page: %r" % second)
    ic.key(kf.KEY_PAGE_UP)
    check_eq(ic.candidates, first, "Page Up returns to the first page")
    ic.key(ord("="))
    check_eq(ic.candidates, second, "'=' turns the page as well")
    ic.key(ord("-"))
    check_eq(ic.candidates, first, "'-' turns back")
    ic.key(0xFF1B)  # Escape clears the input
    check_eq(ic.take_commits(), "", "nothing committed while paging")


@case
def shift_commits_letters(session, ic):
    ic.type("nihao")
    ic.key(kf.KEY_SHIFT_L)
    check_eq(ic.take_commits(), "nihao", "Shift commits the typed letters")
    check_eq(ic.preedit, "", "input cleared")


@case
def return_commits_letters(session, ic):
    ic.type("shijie")
    ic.key(kf.KEY_RETURN)
    check_eq(ic.take_commits(), "shijie", "Return commits the typed letters")


@case
def ctrl_keys_reach_the_application(session, ic):
    check(not ic.key(ord("a"), kf.STATE_CTRL), "Ctrl+A is not consumed")
    check_eq(ic.preedit, "", "no input started by Ctrl+A")


@case
def keys_without_input_reach_the_application(session, ic):
    check(not ic.key(kf.KEY_RETURN), "Return without input is not consumed")
    check(not ic.key(kf.KEY_SPACE), "space without input is not consumed")


@case
def seeded_custom_phrase(session, ic):
    ic.type(CUSTOM_ABBR)
    check(CUSTOM_TEXT in ic.candidates, "custom phrase offered for %s: %r" % (CUSTOM_ABBR, ic.candidates))
    ic.key(ord(str(ic.candidates.index(CUSTOM_TEXT) + 1)))
    check_eq(ic.take_commits(), CUSTOM_TEXT, "custom phrase committed")


@case
def hotkey_text_rewritten_to_ctrl_shift(session, ic):
    check_eq(st.read_settings(session).get("shortcut", "input_engine_value"), "Ctrl+Shift+X",
             "Ctrl+Alt+X rewritten in inputmethod.ini")


@case
def ctrl_shift_x_switches_to_wubi(session, ic):
    ic.key(ord("X"), kf.STATE_CTRL | kf.STATE_SHIFT)
    try:
        check_eq(st.read_settings(session).get("common", "input_mode"), "2",
                 "inputmethod.ini input_mode after Ctrl+Shift+X")
        ic.type("wqvb")
        check(ic.candidates and ic.candidates[0] == "你好", "wubi wqvb offers 你好: %r" % ic.candidates)
        ic.key(kf.KEY_SPACE)
        check_eq(ic.take_commits(), "你好", "wubi code commits its word")
    finally:
        ic.key(0xFF1B)
        ic.take_commits()
        ic.key(ord("X"), kf.STATE_CTRL | kf.STATE_SHIFT)
    check_eq(st.read_settings(session).get("common", "input_mode"), "1", "the hotkey switches back to pinyin")
    ic.type("nihao")
    ic.key(kf.KEY_SPACE)
    check_eq(ic.take_commits(), "你好", "pinyin again after switching back")


@case
def english_mode_from_the_settings_file(session, ic):
    # The settings programs write the file; every input reset reloads it.
    st.set_settings(session, {("common", "enzh"): "2"})
    try:
        ic.reset()
        check(not ic.key(ord("n")), "in English mode keys reach the application")
        check_eq(ic.preedit, "", "no preedit in English mode")
    finally:
        st.set_settings(session, {("common", "enzh"): "1"})
        ic.reset()
    ic.type("nihao")
    ic.key(kf.KEY_SPACE)
    check_eq(ic.take_commits(), "你好", "Chinese again after the next reset")


@case
def keyboard_layout_input_method_bypasses_module(session, ic):
    session.set_current_im("fcitx-keyboard-us")
    try:
        ic.pump(0.2)
        check(not ic.key(ord("n")), "keys pass through with the keyboard layout")
        check_eq(ic.preedit, "", "no preedit with the keyboard layout")
    finally:
        session.set_current_im("kestime")
        ic.pump(0.2)
    ic.type("nihao")
    ic.key(kf.KEY_SPACE)
    check_eq(ic.take_commits(), "你好", "typing works again after switching back")


@case
def symbol_panel_commit_reaches_fcitx(session, ic):
    grpc_dir = ARGS.grpc_python
    if not grpc_dir or not os.path.isfile(os.path.join(grpc_dir, "ime_pb2.py")):
        raise Skip("no generated Python classes of ime.proto")
    sys.path.insert(0, grpc_dir)
    import grpc
    import ime_pb2
    import ime_pb2_grpc
    ini = configparser.ConfigParser(interpolation=None)
    ini.read(session.path(".config", "tavrin", "server.ini"))
    port = ini.getint("ServerPort", "port")
    # The commit arrives on a dispatch thread and must reach fcitx through
    # its main thread: an input reset first makes this input method current.
    ic.reset()
    channel = grpc.insecure_channel("127.0.0.1:%d" % port)
    outgoing = queue.Queue()
    call = ime_pb2_grpc.ImeStub(channel).createRec(iter(outgoing.get, None), timeout=30)
    outgoing.put(ime_pb2.ImeParam(clientname="symbolpad", command="login"))
    message = ime_pb2.ImeParam(clientname="symbolpad", command="commit")
    message.params["str"] = "★"
    outgoing.put(message)
    deadline = time.monotonic() + 10
    while not ic.commits and time.monotonic() < deadline:
        ic.pump(0.05)
    outgoing.put(None)
    call.cancel()
    channel.close()
    check_eq(ic.take_commits(), "★", "symbol committed through the panel IPC")


# ---------------------------------------------------------------------------
# Cloud dictionaries through the panel IPC, as the settings program's dialog
# sends them; downloads by id go to the fake online service.
CLOUD_WORD = "塔文云词"
CLOUD_KEYS = "tawenyunci"
# What the fake service's archive of dictionary 567 unpacks to.
FAKE_DICT_567 = b"KDIC\x00\x01\x02567" + bytes(range(256))
ORR_E_RES_FORMAT = 5


class PanelClient:
    """One panel's stream to the module's IPC server."""

    def __init__(self, session, name):
        grpc_dir = ARGS.grpc_python
        if not grpc_dir or not os.path.isfile(os.path.join(grpc_dir, "ime_pb2.py")):
            raise Skip("no generated Python classes of ime.proto")
        if grpc_dir not in sys.path:
            sys.path.insert(0, grpc_dir)
        import grpc
        import ime_pb2
        import ime_pb2_grpc
        self.pb = ime_pb2
        self.name = name
        ini = configparser.ConfigParser(interpolation=None)
        ini.read(session.path(".config", "tavrin", "server.ini"))
        self.channel = grpc.insecure_channel("127.0.0.1:%d" % ini.getint("ServerPort", "port"))
        self.outgoing = queue.Queue()
        self.replies = queue.Queue()
        self.call = ime_pb2_grpc.ImeStub(self.channel).createRec(iter(self.outgoing.get, None), timeout=60)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        self.send("login")
        # The heartbeat's answer tells that the stream is registered.
        self.send("heartbeat")
        check_eq(self.reply().command, "heartbeat", "answer to the heartbeat")

    def _read(self):
        try:
            for message in self.call:
                self.replies.put(message)
        except Exception:  # the call ends with a cancellation
            pass

    def send(self, command, data="", **params):
        message = self.pb.ImeParam(clientname=self.name, command=command, data=data.encode("utf-8"))
        for key, value in params.items():
            message.params[key] = value
        self.outgoing.put(message)

    def reply(self, timeout=30):
        try:
            return self.replies.get(timeout=timeout)
        except queue.Empty:
            raise Failure("no reply from the module")

    def close(self):
        self.outgoing.put(None)
        self.call.cancel()
        self.channel.close()


def check_dictionary_reply(reply, command, code, text):
    check_eq((reply.clientname, reply.command, reply.response), ("kestime", command, True), "reply header")
    check_eq((reply.errCode, reply.errStr), (code, text), "reply of %s" % command)
    check_eq((len(reply.params), reply.data), (0, b""), "reply body")


def shows_cloud_word(ic):
    ic.type(CLOUD_KEYS)
    shown = CLOUD_WORD in ic.candidates
    ic.key(0xFF1B)
    return shown


def cloud_folder(session, ic):
    """The user's cloud-dictionary folder; an input reset first hands the engine
    to the dispatcher once start-up is done."""
    ic.reset()
    folder = session.path(".config", "tavrin", "celldcits")
    os.makedirs(folder, exist_ok=True)
    return folder


@case
def cloud_dictionary_added_and_removed_by_path(session, ic):
    folder = cloud_folder(session, ic)
    path = os.path.join(folder, "90001.bin")
    with open(path, "w", encoding="utf-8") as f:
        f.write("%s\t%s\t1000000\n" % (CLOUD_WORD, " ".join(["ta", "wen", "yun", "ci"])))
    check(not shows_cloud_word(ic), "the word is unknown before the dictionary is added")
    client = PanelClient(session, "SpecificThesaurus")
    try:
        client.send("addRes", data=path)
        check_dictionary_reply(client.reply(), "addRes", 0, "success")
        check(shows_cloud_word(ic), "the cloud word is offered: %r" % ic.candidates)
        client.send("delRes", data=path)
        check_dictionary_reply(client.reply(), "delRes", 0, "success")
        check(not shows_cloud_word(ic), "the word is gone after delRes")
        check(os.path.exists(path), "the dialog deletes the file itself")
        client.send("addRes", data=os.path.join(folder, "missing.bin"))
        check_dictionary_reply(client.reply(), "addRes", -2, "Failed to load resource")
        # Unknown commands get no answer: the next reply belongs to the delRes after it.
        client.send("listRes", data=path)
        client.send("delRes", data=path)
        check_eq(client.reply().command, "delRes", "the command answered after an unknown one")
    finally:
        client.close()


@case
def cloud_dictionary_added_twice_then_removed(session, ic):
    # Start-up may have loaded the file already when the dialog's restore adds it again.
    folder = cloud_folder(session, ic)
    path = os.path.join(folder, "90002.bin")
    with open(path, "w", encoding="utf-8") as f:
        f.write("%s\t%s\t1000000\n" % (CLOUD_WORD, " ".join(["ta", "wen", "yun", "ci"])))
    client = PanelClient(session, "SpecificThesaurus")
    try:
        for _ in range(2):
            client.send("addRes", data=path)
            check_dictionary_reply(client.reply(), "addRes", 0, "success")
        check(shows_cloud_word(ic), "the cloud word is offered: %r" % ic.candidates)
        client.send("delRes", data=path)
        check_dictionary_reply(client.reply(), "delRes", 0, "success")
        check(not shows_cloud_word(ic), "one delRes removes a dictionary added twice")
        # No longer loaded: further removals are what was asked for.
        for _ in range(2):
            client.send("delRes", data=path)
            check_dictionary_reply(client.reply(), "delRes", 0, "success")
    finally:
        client.close()


@case
def cloud_dictionary_naming_a_fifo_is_refused_while_typing_goes_on(session, ic):
    # A FIFO with no writer where the dialog's dictionary should be: opening it
    # to read would wait for ever, with the engine lock held that typing needs.
    fifo = os.path.join(cloud_folder(session, ic), "90003.bin")
    os.mkfifo(fifo)
    client = PanelClient(session, "SpecificThesaurus")
    try:
        client.send("addRes", data=fifo)
        ic.pump(0.3)  # the command has reached the module
        slowest = 0.0
        for ch in "nihao":
            start = time.monotonic()
            ic.key(ord(ch))
            slowest = max(slowest, time.monotonic() - start)
        check(ic.candidates and ic.candidates[0] == "你好", "typing answered: %r" % ic.candidates)
        ic.key(kf.KEY_SPACE)
        check_eq(ic.take_commits(), "你好", "committed while the command was handled")
        check_dictionary_reply(client.reply(timeout=10), "addRes", -1, "Resource is not a regular file")
        print("    slowest key while addRes named a FIFO: %.1f ms" % (slowest * 1000))
    finally:
        client.close()
        try:  # a reader stuck in opening the FIFO is let go
            os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
        except OSError:
            pass
        os.unlink(fifo)


@case
def cloud_dictionary_downloaded_by_id(session, ic):
    if not FAKE.running():
        raise Skip("no fake online service (--fake-nimbo-proto)")
    folder = cloud_folder(session, ic)
    path = os.path.join(folder, "567.bin")
    client = PanelClient(session, "SpecificThesaurus")
    try:
        client.send("addRes", data=path, id="567")
        # The fake's dictionary bytes are no format the engine reads.
        check_dictionary_reply(client.reply(), "addRes", ORR_E_RES_FORMAT, "Failed to load resource")
        with open(path, "rb") as f:
            check_eq(f.read(), FAKE_DICT_567, "the unpacked dictionary written to the path")
        client.send("addRes", data=os.path.join(folder, "999.bin"), id="999")
        check_dictionary_reply(client.reply(), "addRes", -1, "Failed to get url")
        check(not os.path.exists(os.path.join(folder, "999.bin")), "nothing written for an unknown id")
    finally:
        client.close()


FAKE = FakeNimbo()


def main():
    global ARGS
    parser = st.arg_parser(gui=False)
    parser.add_argument("--grpc-python", default="")
    parser.add_argument("--fake-nimbo-proto", default="", help="message classes of the fake online service")
    ARGS = parser.parse_args()
    env = st.fcitx_env(ARGS.preload)
    try:
        if ARGS.fake_nimbo_proto:
            FAKE.start(ARGS.fake_nimbo_proto)
            env.update(FAKE.env())
        with kf.FcitxSession(ARGS.devtree, seed=seed_user_files, env=env, keep_home=ARGS.keep_home) as session:
            session.wait_engine_ready()
            tally = st.context_cases(session, TESTS)
            passed, failed, skipped = tally.passed, tally.failed, tally.skipped
            if failed:
                st.print_tail("module log (tail)", session.module_log(), 40)
            failed += st.fcitx_exited(session)
    except kf.SessionError as exc:
        print("FAIL session: %s" % exc)
        passed, failed, skipped = 0, 1, 0
    finally:
        FAKE.stop()
    return st.summary(passed, failed, skipped)


if __name__ == "__main__":
    sys.exit(main())
