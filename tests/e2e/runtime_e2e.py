#!/usr/bin/env python3
"""End-to-end cases for what the web runtime gives the user by itself on Windows and the GTK
backend adds on Linux: the runtime's keys and find bar. Each case runs the program's own start-up
path (e2e_host) on an X server of its own, with a local HTTP server on 127.0.0.1 whose pages
report back with POSTs to /report. Keys reach the page only after a click into the window.
"""

import contextlib
import os
import socket
import subprocess
import sys
import time

from testkit.case import closed_cleanly, shown
from testkit.checks import check, wait_for
from testkit.program import Program, case_main
from testkit.server import REPORT_JS, Server
from testkit.x11 import click, focus, key, visible


KEYS_PAGE = """<!doctype html><body style="margin:0; height:100vh">
<p>one needle, two needle, three Needle</p>
<script>""" + REPORT_JS + """
let keep = false;
report({{loaded: location.pathname}});
document.addEventListener('keydown', (event) => {{
  if (event.key === 'k') {{
    keep = true;
  }} else if (event.key === 'n') {{
    location.href = '/two';
    return;
  }} else if (event.key === 'z') {{
    report({{width: innerWidth}});
    return;
  }}
  if (keep) event.preventDefault();
  report({{key: event.key, kept: keep}});
}});
document.addEventListener('selectionchange', () => {{
  const selection = getSelection();
  if (selection.rangeCount) report({{selected: String(selection), at: selection.anchorOffset}});
}});
</script>"""


def until(server, what, predicate, timeout=15):
    """Skips reports until one satisfies `predicate`; that report."""
    deadline = time.monotonic() + timeout
    while True:
        report = server.next_report(what, max(0.1, deadline - time.monotonic()))
        if predicate(report):
            return report


def no_report(server, predicate, seconds=1.5):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            report = server.reports.get(timeout=max(0.01, deadline - time.monotonic()))
        except Exception:
            return
        check(not predicate(report), f"unexpected report {report}")


def loaded(path):
    return lambda report: report.get("loaded") == path


def click_page(window):
    """A click into the page, below anything it shows: keys reach it after one."""
    click(window, 600, 700)


def print_dialog():
    return next(iter(visible("^Print$")), None)


def case_keys(args, home):
    """Reload, reload without the cache, back and forward with keys and mouse buttons, print; the
    zoom and developer keys do nothing; a page that handles a key keeps it."""
    pages = {"/one": KEYS_PAGE, "/two": KEYS_PAGE}
    with (shown(args.host, home, pages, path="/one") as (server, program),
          closed_cleanly(args.close_tool, program) as window):
        until(server, "its first load", loaded("/one"))
        click_page(window)

        def reload_with(keys, bypassing):
            count = len(server.seen)
            key(keys)
            until(server, f"the reload of {keys}", loaded("/one"))
            path, headers = server.seen[count]
            no_cache = "no-cache" in (headers.get("Pragma") or "")
            check(no_cache == bypassing, f"{keys}: the reload sent Pragma {headers.get('Pragma')}")

        reload_with("F5", False)
        reload_with("ctrl+r", False)
        reload_with("ctrl+shift+r", True)
        reload_with("ctrl+F5", True)

        key("n")
        until(server, "the second page", loaded("/two"))
        for press, path in (("alt+Left", "/one"), ("alt+Right", "/two")):
            key(press)
            until(server, f"{press} to {path}", loaded(path))
        for button, path in (("8", "/one"), ("9", "/two")):
            subprocess.run(["xdotool", "click", button], check=True)
            until(server, f"mouse button {button} to {path}", loaded(path))

        key("ctrl+p")
        dialog = wait_for("the print dialog", print_dialog)
        focus(dialog)
        key("Escape")
        wait_for("the print dialog to close", lambda: print_dialog() is None)
        click_page(window)

        key("z")
        width = until(server, "its width", lambda r: "width" in r)["width"]
        windows = visible(".")
        for press in ("ctrl+equal", "ctrl+plus", "ctrl+minus", "ctrl+0", "F12", "ctrl+shift+i",
                      "ctrl+shift+j", "ctrl+shift+c"):
            key(press)
        subprocess.run(["xdotool", "keydown", "ctrl", "click", "4", "click", "4", "keyup", "ctrl"],
                       check=True)
        key("z")
        zoomed = until(server, "its width again", lambda r: "width" in r)["width"]
        check(zoomed == width, f"the page zoomed: {width} px wide, then {zoomed}")
        check(visible(".") == windows, f"a window opened: {windows} -> {visible('.')}")

        key("k")
        until(server, "that it keeps keys", lambda r: r.get("key") == "k")
        for press, name in (("F5", "F5"), ("alt+Left", "ArrowLeft"), ("ctrl+r", "r")):
            key(press)
            until(server, f"that it kept {press}", lambda r, n=name: r.get("key") == n and r["kept"])
        no_report(server, lambda r: "loaded" in r)



def case_find(args, home):
    """Control+F opens the find bar, typing finds, Enter and F3 go on, Shift back, Escape gives the
    keys back to the page."""
    pages = {"/one": KEYS_PAGE, "/two": KEYS_PAGE}
    with (shown(args.host, home, pages, path="/one") as (server, program),
          closed_cleanly(args.close_tool, program) as window):
        until(server, "its load", loaded("/one"))
        click_page(window)
        key("ctrl+f")
        time.sleep(0.5)
        # "n" would leave the page if it reached it.
        subprocess.run(["xdotool", "type", "--delay", "50", "needle"], check=True)

        def selects(at, press=None):
            if press:
                key(press)
            report = until(server, f"the match at {at} after {press}",
                           lambda r: "selected" in r and r["at"] == at)
            check(report["selected"].lower() == "needle", f"selected {report}")

        selects(4)
        selects(16, "Return")
        selects(30, "F3")
        selects(4, "Return")  # around the end
        selects(30, "shift+Return")
        selects(16, "shift+F3")
        if args.screenshot:
            subprocess.run(["import", "-window", window, args.screenshot], check=True)
        key("Escape")
        key("x")
        until(server, "a key after the bar closed", lambda r: r.get("key") == "x")
        key("F3")  # opens the bar again, on to the next match
        selects(30)
        key("Escape")
        key("n")
        until(server, "the page's own n", loaded("/two"))


PERMISSION_PAGE = """<!doctype html><body style="margin:0; height:100vh">
<iframe src="http://localhost:{port}/frame" style="border:0; width:300px; height:200px"></iframe>
<script>""" + REPORT_JS + """
const ask = {{
  notifications: async () => {{
    const answer = await Notification.requestPermission();
    const state = (await navigator.permissions.query({{name: 'notifications'}})).state;
    return [answer, Notification.permission, state];
  }},
  geolocation: async () => {{
    const answer = await new Promise((done) => navigator.geolocation.getCurrentPosition(
        () => done('position'), (error) => done(error.code === 1 ? 'denied' : 'unavailable')));
    return [answer, (await navigator.permissions.query({{name: 'geolocation'}})).state];
  }},
  camera: async () => {{
    try {{
      const stream = await navigator.mediaDevices.getUserMedia({{video: true, audio: true}});
      return [stream.getTracks().map((track) => track.kind).sort().join()];
    }} catch (error) {{
      return [error.name];
    }}
  }},
  clipboard: async () => {{
    try {{
      await navigator.clipboard.readText();
      return ['read'];
    }} catch (error) {{
      return [error.name];
    }}
  }},
}};
const keys = {{n: ['notifications'], g: ['geolocation'], c: ['camera'], b: ['clipboard'],
               t: ['notifications', 'camera']}};
report({{loaded: true}});
document.addEventListener('keydown', (event) => {{
  for (const kind of keys[event.key] || []) {{
    ask[kind]().then((answer) => report({{[kind]: answer}}), (error) => report({{[kind]: String(error)}}));
  }}
}});
</script>"""

PROMPT = "^Permission request$"


# A cross-origin frame, to which the page delegates nothing: it can still ask to read the clipboard.
PERMISSION_FRAME = """<!doctype html><body style="margin:0; height:100vh; background:#eee">
<script>""" + REPORT_JS + """
document.addEventListener('keydown', () => navigator.clipboard.readText().then(
    () => report({{frameClipboard: 'read'}}),
    (error) => report({{frameClipboard: error.name}})));
</script>"""


def prompts():
    return visible(PROMPT)


def answer_prompt(press, screenshot=None):
    """Waits for the one prompt, answers it with `press` and waits for it to go."""
    prompt = wait_for("a permission prompt", lambda: next(iter(prompts()), None))
    time.sleep(0.5)
    check(len(prompts()) == 1, f"{len(prompts())} prompts at once")
    if screenshot:
        subprocess.run(["import", "-window", "root", "-crop", "1200x800+0+0", screenshot],
                       check=True)
    focus(prompt)
    key(press)
    wait_for("the prompt to close", lambda: prompt not in prompts())


def case_permissions(args, home):
    """Notifications, camera and microphone, location and clipboard reading ask the user one
    prompt at a time; Allow and Block are remembered for the run, a closed prompt is not, and the
    page sees each answer through the standard interfaces."""
    pages = {"/": PERMISSION_PAGE, "/frame": PERMISSION_FRAME}
    with (shown(args.host, home, pages, extra=["--mock-capture-devices"]) as (server, program),
          closed_cleanly(args.close_tool, program) as window):
        until(server, "its load", lambda r: "loaded" in r)

        def press_in_page(press):
            click_page(window)
            key(press)

        def answered(kind, expected):
            report = until(server, f"the answer to {kind}", lambda r: kind in r)
            check(report[kind] == expected, f"{kind}: {report[kind]}, expected {expected}")

        press_in_page("t")  # two requests at once: one prompt, then the other
        answer_prompt("alt+a", args.screenshot)
        answer_prompt("alt+a")
        answered("notifications", ["granted", "granted", "granted"])
        answered("camera", ["audio,video"])

        press_in_page("g")
        answer_prompt("alt+b")
        answered("geolocation", ["denied", "denied"])

        press_in_page("b")
        answer_prompt("Escape")
        answered("clipboard", ["NotAllowedError"])
        press_in_page("b")  # not remembered: asked again
        answer_prompt("alt+a")
        answered("clipboard", ["read"])
        # The frame's own site is asked about, not the page's, which was allowed just now.
        click(window, 150, 100)
        key("x")
        answer_prompt("alt+b", args.frame_screenshot)
        answered("frameClipboard", "NotAllowedError")

        # Remembered: answered without a prompt.
        press_in_page("n")
        press_in_page("g")
        answered("notifications", ["granted", "granted", "granted"])
        answered("geolocation", ["denied", "denied"])
        check(not prompts(), "a remembered answer asked again")


def case_permission_close(args, home):
    """A prompt does not hold the main window: closing it ends the program."""
    with (shown(args.host, home, {"/": PERMISSION_PAGE}) as (server, program),
          closed_cleanly(args.close_tool, program) as window):
        until(server, "its load", lambda r: "loaded" in r)
        click_page(window)
        key("n")
        wait_for("a permission prompt", prompts)


HOSTED_PAGE = """<!doctype html><script>""" + REPORT_JS + """
report({{loaded: true}});
</script>"""


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def case_load_retry(args, home):
    """A hosted address that refuses shows the engine's message with a Reload button, and loads
    by itself once its server is up; the button tries again at once."""
    for by_button in (False, True):
        port = free_port()
        with (Program([args.host, f"http://127.0.0.1:{port}/"], home) as program,
              contextlib.ExitStack() as until_the_end,
              closed_cleanly(args.close_tool, program) as window):
            # Tries after 1, 2 and 4 s: by the button's turn the next one is 8 s away.
            time.sleep(8 if by_button else 1.5)
            if args.screenshot and by_button:
                subprocess.run(["import", "-window", window, args.screenshot], check=True)
            server = until_the_end.enter_context(Server({"/": HOSTED_PAGE}, port=port))
            started = time.monotonic()
            if by_button:
                click(window, 36, 66)
            server.next_report("the hosted page", timeout=4 if by_button else 15)
            check(not by_button or time.monotonic() - started < 3, "the button did not reload")


PRINT_PAGE = """<!doctype html><body style="margin:0; height:100vh">
<p>printed-page-marker</p>
<script>""" + REPORT_JS + """
report({{loaded: true}});
document.addEventListener('keydown', (event) => {{
  if (event.key === 'w') print();
}});
</script>"""


def case_print(args, home):
    """Control+P and the page's print() open the print dialog, which prints the page and does not
    hold the main window: closing it ends the program."""
    with (shown(args.host, home, {"/": PRINT_PAGE}, working_folder=home) as (server, program),
          closed_cleanly(args.close_tool, program) as window):
        until(server, "its load", lambda r: "loaded" in r)

        def dialog_from(press):
            click_page(window)
            key(press)
            return wait_for("the print dialog", print_dialog)

        dialog = dialog_from("ctrl+p")
        time.sleep(1)
        focus(dialog)
        # The one printer here prints to a file in the working folder.
        click(dialog, 83, 85)
        time.sleep(0.5)
        key("alt+p")
        printed = os.path.join(home, "output.pdf")
        def printed_pdf():
            if not os.path.exists(printed):
                return False
            with open(printed, "rb") as file:
                return file.read(5) == b"%PDF-" and os.path.getsize(printed) > 1000

        wait_for("the printed file", printed_pdf)
        check(print_dialog() is None, "the dialog stayed after printing")

        dialog_from("w")


def case_network_back(args, home):
    """Run in a network namespace of its own whose loopback is down: the failed load is tried again
    at once when the system says the network is back, not at its next turn."""
    port = free_port()
    with (Program([args.host, f"http://127.0.0.1:{port}/"], home) as program,
          contextlib.ExitStack() as until_the_end,
          closed_cleanly(args.close_tool, program)):
        # Tries after 1, 2 and 4 s: the next one is 8 s after the last.
        time.sleep(10)
        subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
        server = until_the_end.enter_context(Server({"/": HOSTED_PAGE}, port=port))
        started = time.monotonic()
        # A route out is what makes the network count as there.
        subprocess.run(["ip", "route", "add", "default", "dev", "lo"], check=True)
        server.next_report("the hosted page", timeout=15)
        waited = time.monotonic() - started
        check(waited < 2.5, f"the page loaded {waited:.1f} s after the network came back")


CASES = {
    "network-back": case_network_back,
    "print": case_print,
    "load-retry": case_load_retry,
    "permissions": case_permissions,
    "permission-close": case_permission_close,
    "keys": case_keys,
    "find": case_find,
}


if __name__ == "__main__":
    sys.exit(case_main(CASES, optional={
        "screenshot": "where a case saves a screenshot of its window",
        "frame-screenshot": "where the permissions case saves the prompt of its frame"}))
