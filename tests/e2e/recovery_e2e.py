#!/usr/bin/env python3
"""End-to-end cases for the shell's recovery from its engine's faults, in the product's context:
the page's web process killed (once, twice, and too often), the network process killed, and a
page whose script loops. Each document reports itself with the answer of a bridge call, so a new
document is seen together with a working bridge.

Each case starts an X server of its own (Xvfb). Exit status 0 when the case passes.
"""

import os
import signal
import subprocess
import sys
import time

from testkit.bridge_pages import ANSWERS, BRIDGE_JS
from testkit.case import closed_cleanly, shown
from testkit.checks import Failed, check, wait_for
from testkit.program import case_main, expect_clean_exit
from testkit.x11 import click, find_window, focus, key, press, windows

REFUSAL = ANSWERS["hello_not_found"]
# A new document after a lost web process; generous for a loaded machine, and far below the time
# a user would give up and restart.
NEW_DOCUMENT = 15

# Reports each new document with a bridge answer, pings while it runs, and loops for as long as
# the server's /hang says: "ID MS", MS -1 for ever, each ID once. With a /wait of more than 0 it
# makes a call the test host answers that many milliseconds later.
PAGE = """<!doctype html><title>recovery</title>
<script>""" + BRIDGE_JS + """
const documentId = Math.random().toString(36).slice(2);
(async () => {{
  const hello = await outcome(internals.invoke('hello'));
  const answeredAt = performance.timeOrigin + performance.now();  // ms since the epoch
  // The same call as a host message, which the engine's message channel carries.
  const message = await outcome(sendMessageForm('hello', {{}}));
  await report({{document: documentId, hello, message, answeredAt}});
  const wait = Number(await (await fetch('/wait')).text());
  if (wait > 0) {{
    const late = outcome(internals.invoke('answer_later', {{ms: wait}}));
    await report({{waiting: documentId}});
    report({{late: await late}});
  }}
}})();
setInterval(() => fetch('/ping', {{method: 'POST'}}), 300);
let hung = '0';
setInterval(async () => {{
  const [id, ms] = (await (await fetch('/hang')).text()).split(' ');
  if (id === hung) return;
  hung = id;
  await report({{hanging: id}});
  const end = Number(ms) < 0 ? Infinity : performance.now() + Number(ms);
  while (performance.now() < end) {{}}
  report({{answered: id}});
}}, 200);
</script>"""


def start(args, home, host=None):
    """The recovery page shown by `host`, the product's context by default: (server, program)."""
    return shown(host or args.host, home, {"/": PAGE, "/hang": "0 0", "/wait": "0"})


def new_document(server, seen, timeout=NEW_DOCUMENT):
    """Skips other reports until one of a document not in `seen`; checks its bridge answers and
    adds it to `seen`. Returns its report."""
    deadline = time.monotonic() + timeout
    while True:
        report = server.next_report("a new document", timeout=max(0.0, deadline - time.monotonic()))
        if "document" in report and report["document"] not in seen:
            for form in ("hello", "message"):
                check(report[form] == {"error": REFUSAL},
                      f"the new document's bridge answered {report[form]} ({form})")
            seen.add(report["document"])
            return report


def engine_processes(program, name):
    """The live processes below the program whose command name starts with `name` (the kernel
    keeps 15 characters of it)."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read()
        except OSError:
            continue
        comm = fields[fields.index("(") + 1:fields.rindex(")")]
        state, parent = fields[fields.rindex(")") + 2:].split()[:2]
        children[int(entry)] = (int(parent), comm, state)
    below = {program.process.pid}
    found = []
    changed = True
    while changed:
        changed = False
        for pid, (parent, comm, state) in children.items():
            if parent in below and pid not in below:
                below.add(pid)
                changed = True
                if comm.startswith(name[:15]) and state != "Z":
                    found.append(pid)
    return found


def kill_engine_process(program, name):
    pids = wait_for(f"a {name}", lambda: engine_processes(program, name))
    check(len(pids) == 1, f"{len(pids)} processes named {name}: {pids}")
    os.kill(pids[0], signal.SIGKILL)
    return pids[0]


def kill_web_process(program):
    return kill_engine_process(program, "WebKitWebProcess")


def dialogs(main):
    """The program's other windows titled as the main one: its dialogs."""
    return [window for window in windows() if window != main]


def the_dialog(main):
    found = dialogs(main)
    check(len(found) <= 1, f"{len(found)} dialogs at once")
    return found[0] if found else None


def dialog_text(args, dialog):
    """The dialog's message, read as the user would copy it: each label selects its text when it
    takes the focus, which the tool reads back from the primary selection."""
    focus(dialog)
    texts = []
    for _ in range(4):
        key("Tab")
        time.sleep(0.2)
        text = subprocess.run([args.selection_tool], capture_output=True, text=True).stdout
        if text and text not in texts:
            texts.append(text)
    return texts


def expect_dialog(args, main, message, timeout=NEW_DOCUMENT):
    dialog = wait_for("the dialog", lambda: the_dialog(main), timeout=timeout)
    texts = dialog_text(args, dialog)
    check(message in texts, f"the dialog says {texts}, expected {message!r}")
    return dialog


def hang(server, window, how):
    """Has the page loop (`how`: "ID MS"), then clicks and types into it: the engine notices a page
    that does not answer only once it has sent it a key, as to a user who tries to use it."""
    server.pages["/hang"] = how
    check(server.next_report("its hang") == {"hanging": how.split()[0]}, "unexpected report")
    click(window, 300, 300)
    press(window, "a")


def quiet(server, seconds):
    """Reports of new documents that came within `seconds`."""
    deadline = time.monotonic() + seconds
    documents = []
    while (left := deadline - time.monotonic()) > 0:
        try:
            report = server.next_report("anything", timeout=left)
        except Failed:
            break
        if "document" in report:
            documents.append(report)
    return documents


def case_killed_twice(args, home):
    """Each kill of the web process brings a new document with a working bridge."""
    with (start(args, home) as (server, program),
          closed_cleanly(args.close_tool, program) as window):
        seen = set()
        new_document(server, seen)
        for _ in range(2):
            kill_web_process(program)
            new_document(server, seen)
        check(the_dialog(window) is None, "a dialog after two kills")


def case_killed_loading(args, home):
    """A web process lost while the first document loads, before anything committed: the
    document loads anew."""
    with start(args, home) as (server, program):
        server.release_pages.clear()
        with closed_cleanly(args.close_tool, program):
            wait_for("the page's request", lambda: "/" in server.requested)
            kill_web_process(program)
            wait_for("the page's request again", lambda: server.requested.count("/") == 2)
            server.release_pages.set()
            new_document(server, set())


def case_killed_waiting(args, home):
    """A document lost while the host owes it an answer: the request is answered for it at once,
    the host's late answer goes nowhere, and the new document's calls are answered as usual."""
    with start(args, home, args.bridge_host) as (server, program):
        server.pages["/wait"] = "3000"
        with closed_cleanly(args.close_tool, program):
            seen = set()
            first = new_document(server, seen)["document"]
            while server.next_report("its call") != {"waiting": first}:
                pass
            server.pages["/wait"] = "500"
            kill_web_process(program)
            second = new_document(server, seen)["document"]
            while server.next_report("its call") != {"waiting": second}:
                pass
            check(server.next_report("the answer") == {"late": {"ok": "late"}},
                  "the new document's call was not answered")
            # The first document's answer is due by now.
            time.sleep(3)
            check(program.running(), "the program ended")


def case_killed_too_often(args, home):
    """The fourth kill within a minute ends in the message, not another reload; its "Reload"
    brings the page back, and its "Close" ends the program."""
    with start(args, home) as (server, program):
        window = find_window(program)
        seen = set()
        new_document(server, seen)
        for _ in range(3):
            kill_web_process(program)
            new_document(server, seen)
        kill_web_process(program)
        dialog = expect_dialog(args, window, "The page keeps stopping")
        documents = quiet(server, 3)
        check(not documents, f"reloaded although the message is up: {documents}")
        press(dialog, "alt+r")
        new_document(server, seen)
        wait_for("the message to close", lambda: the_dialog(window) is None)

        # Still too often: the message again at once, and "Close" closes the window.
        kill_web_process(program)
        dialog = expect_dialog(args, window, "The page keeps stopping")
        press(dialog, "alt+c")
        expect_clean_exit(program)


def case_network_killed(args, home):
    """The engine replaces its network process by itself: the same document goes on."""
    with (start(args, home) as (server, program),
          closed_cleanly(args.close_tool, program)):
        seen = set()
        new_document(server, seen)
        kill_engine_process(program, "WebKitNetworkProcess")
        killed_at = time.monotonic()
        wait_for("the page's pings after the kill",
                 lambda: server.pings and server.pings[-1] > killed_at + 1, timeout=NEW_DOCUMENT)
        documents = quiet(server, 1)
        check(not documents, f"a new document after the network process went: {documents}")


def case_hung(args, home):
    """A page that stops answering gets the question, which closes by itself once the page answers
    again; for a page that loops on, "Reload" brings a working document."""
    with (start(args, home) as (server, program),
          closed_cleanly(args.close_tool, program) as window):
        seen = set()
        new_document(server, seen)
        # Long enough for the engine to notice and the question to be read on a busy machine.
        hang(server, window, "1 12000")
        expect_dialog(args, window, "The page is not responding")
        check(server.next_report("the end of its hang", timeout=15) == {"answered": "1"},
              "unexpected report")
        wait_for("the question to close by itself", lambda: the_dialog(window) is None, timeout=10)

        hang(server, window, "2 -1")
        dialog = wait_for("the question", lambda: the_dialog(window), timeout=NEW_DOCUMENT)
        server.pages["/hang"] = "0 0"
        press(dialog, "alt+r")
        new_document(server, seen)
        wait_for("the question to close", lambda: the_dialog(window) is None)


def case_hung_close(args, home):
    """Closing the window while the question is open ends the program as usual."""
    with (start(args, home) as (server, program),
          closed_cleanly(args.close_tool, program) as window):
        new_document(server, set())
        hang(server, window, "1 -1")
        wait_for("the question", lambda: the_dialog(window), timeout=NEW_DOCUMENT)


CASES = {
    "killed-twice": case_killed_twice,
    "killed-loading": case_killed_loading,
    "killed-waiting": case_killed_waiting,
    "killed-too-often": case_killed_too_often,
    "network-killed": case_network_killed,
    "hung": case_hung,
    "hung-close": case_hung_close,
}


if __name__ == "__main__":
    sys.exit(case_main(CASES, ["bridge-host", "selection-tool"]))
