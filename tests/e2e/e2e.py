#!/usr/bin/env python3
"""End-to-end cases for the Linux shell. Each case starts an X server of its own (Xvfb), a local
HTTP server on 127.0.0.1, and a host program that shows one of the server's pages; the page
reports back with POSTs to /report, the window is checked from outside through X11 and closed
with a real close request. Exit status 0 when the case passes.
"""

import os
import re
import subprocess
import sys
import time

from testkit.case import closed_cleanly, shown
from testkit.checks import check, quiet_until, wait_for
from testkit.program import Program, case_main, expect_clean_exit, expect_failure_report
from testkit.server import REPORT_JS, Server
from testkit.x11 import (TITLE, click, client_size, close_window, find_window, press, visible,
                         window_exists, xdotool)

IDENTIFIER = "windows.quorvel.tech"


WINDOW_PAGE = """<!doctype html><title>page title is not the window title</title>
<script>""" + REPORT_JS + """
report({{loaded: true}});
</script>"""


# The window at each scale factor: its logical sizes in physical pixels.
SCALES = {"window": 1, "scaled": 2}


def case_window(args, home, scale):
    """Title from the first frame, inner size, minimum size after a small resize, close -> 0;
    at scale factor 2 the sizes double in physical pixels."""
    with Server({"/": WINDOW_PAGE}) as server:
        server.release_pages.clear()  # the page waits until the window has been looked at
        with (Program([args.host, server.origin + "/"], home,
                      **({"GDK_SCALE": str(scale)} if scale != 1 else {})) as program,
              closed_cleanly(args.close_tool, program) as window):
            size = client_size(window)
            check(size == (1200 * scale, 800 * scale), f"client area {size} at scale {scale}")
            server.release_pages.set()
            server.next_report("that it loaded")
            check(xdotool("getwindowname", window) == TITLE, "the page changed the window title")

            # Without a window manager the X server takes the resize as asked; GTK puts the
            # minimum back at once.
            subprocess.run(["xdotool", "windowsize", window, "600", "400"], check=True)
            minimum = (900 * scale, 600 * scale)
            wait_for(f"the window to settle at {minimum}", lambda: client_size(window) == minimum,
                     timeout=5)
        check(os.path.isdir(os.path.join(program.data_home, IDENTIFIER)),
              "the web view's data folder was not made below the local data folder")


def case_setup_failure(args, home):
    """A window naming a parent that does not exist fails the setup: report and status 101."""
    with shown(args.host, home, {"/": WINDOW_PAGE}, extra=["--orphan-window"]) as (_, program):
        expect_failure_report(
            program, r"shell\\run:\d+:\d+",
            'Failed to setup app: parent window "nobody" of window "orphan" not found')


def case_no_display(args, home):
    """Without a display the application cannot be built: report from the entry, status 101."""
    with Program([args.host, "http://127.0.0.1:9/"], home, DISPLAY=None,
                 WAYLAND_DISPLAY=None) as program:
        expect_failure_report(
            program, re.escape("src\\main:7:6"),
            "error while running kestrav application: cannot open the display: "
            "GTK failed to initialize")


PAGE_MAIN = """<!doctype html>
<script>
const early = typeof window.ipc === 'object' && Object.isFrozen(window.ipc)
    && typeof window.ipc.postMessage === 'function';
</script>
<script>""" + REPORT_JS + """
const frames = {{}};
window.addEventListener('message', (event) => {{
  frames[event.data.frame] = event.data.marker;
  if (Object.keys(frames).length === 2) report({{early, frames}});
}});
// A click is a user gesture, so the engine asks the host for the new window.
document.addEventListener('click', async () => {{
  const opened = window.open('/popup', '_blank');
  await report({{opened: opened === null ? null : typeof opened}});
  setInterval(() => fetch('{origin}/ping', {{method: 'POST'}}), 50);
  setTimeout(async () => {{
    await report({{closing: true}});
    window.close();
  }}, 300);
}});
</script>
<body style="margin:0; height:100vh">
<iframe src="/frame?same"></iframe>
<iframe src="http://localhost:{port}/frame?cross"></iframe>
</body>
"""

PAGE_FRAME = """<!doctype html>
<script>
parent.postMessage({{frame: location.search.slice(1),
                    marker: typeof window.ipc === 'object' && Object.isFrozen(window.ipc)}}, '*');
</script>"""


def case_page(args, home):
    """The host script in the top document and in frames, window.open and window.close()."""
    pages = {"/": PAGE_MAIN, "/frame?same": PAGE_FRAME, "/frame?cross": PAGE_FRAME}
    with (shown(args.host, home, pages) as (server, program),
          closed_cleanly(args.close_tool, program) as window):
        result = server.next_report("its scripts")
        check(result["early"], "window.ipc missing before the page's first script")
        check(result["frames"] == {"same": True, "cross": True},
              f"window.ipc in frames: {result['frames']}")

        click(window, 600, 700)
        opened = server.next_report("window.open")["opened"]
        check(opened is None, f"window.open gave {opened}, expected null")

        check(server.next_report("that it closes itself") == {"closing": True}, "unexpected report")
        # Once the page's web view is gone its pings stop; the window stays.
        wait_for("the page's pings to stop",
                 lambda: server.pings and time.monotonic() - server.pings[-1] > 1.0)
        check(program.running(), "window.close() ended the program")
        check(window_exists(window), "window.close() closed the main window")
        check("/popup" not in server.requested, "window.open loaded its page")


BACKEND_PAGE = """<!doctype html>
<script>""" + REPORT_JS + """
(async () => {{
  const result = {{}};
  try {{
    const response = await fetch('echo://localhost/some/path?q=1', {{
      method: 'POST', headers: {{'Content-Type': 'text/plain', 'X-Test': 'yes'}}, body: 'hello'}});
    result.status = response.status;
    result.contentType = response.headers.get('Content-Type');
    result.echoMethod = response.headers.get('X-Echo-Method');
    result.echo = await response.json();
  }} catch (error) {{
    result.fetchError = String(error);
  }}
  const replies = [];
  window.onHostReply = (message, sender, index) => {{
    replies.push([message, sender, index]);
    if (replies.length === 100) {{
      result.replies = replies;
      report(result);
    }}
  }};
  window.ipc.postMessage('first');
  window.ipc.postMessage('second');
}})();
</script>"""


def case_backend(args, home):
    """Scheme requests and responses, host messages, ordered evaluations from other threads."""
    with shown(args.backend_host, home, {"/": BACKEND_PAGE}) as (server, program):
        page = server.origin + "/"
        window = find_window(program)
        result = server.next_report("its requests")
        check("fetchError" not in result, f"fetch failed: {result.get('fetchError')}")
        check(result["status"] == 201, f"status {result['status']}")
        check(result["contentType"] == "application/json",
              f"Content-Type seen by the page: {result['contentType']}")
        check(result["echoMethod"] == "POST", f"X-Echo-Method: {result['echoMethod']}")
        echo = result["echo"]
        check(echo["method"] == "POST", f"method {echo['method']}")
        check(echo["uri"] == "echo://localhost/some/path?q=1", f"uri {echo['uri']}")
        check(echo["body"] == "hello", f"body {echo['body']!r}")
        headers = {name.lower(): value for name, value in echo["headers"].items()}
        check(headers.get("x-test") == "yes", f"headers {headers}")
        check(headers.get("origin") == server.origin, f"Origin {headers.get('origin')}")

        replies = result["replies"]
        for message in ("first", "second"):
            mine = [r for r in replies if r[0] == message]
            check(mine, f"no replies to {message}: {replies[:3]}")
            check([r[2] for r in mine] == list(range(50)), f"{message}: replies out of order: {[r[2] for r in mine]}")
            check(all(r[1] == page for r in mine), f"sender {mine[0][1]}, expected {page}")

        subprocess.run(["xdotool", "windowsize", window, "1000", "700"], check=True)
        program.wait_line("resized 1000 700")
        subprocess.run(["xdotool", "windowmove", window, "40", "30"], check=True)
        program.wait_line("moved 40 30")

        close_window(args.close_tool, window)
        program.wait_line("close requested")
        # A later notification shows that the loop went on and the window lived through it.
        subprocess.run(["xdotool", "windowsize", window, "1100", "750"], check=True)
        skipped = program.wait_line("resized 1100 750")
        check("destroyed" not in skipped, "a refused close destroyed the window")
        close_window(args.close_tool, window)
        program.wait_line("close requested")
        program.wait_line("destroyed")
        expect_clean_exit(program)

def case_assets(args, home):
    """The asset scheme's redirect page runs its inline script under the served policy, which
    carries the script's hash; the same page with the script changed does not run it."""
    hosted = args.hosted_url + "/"
    with (Program([args.assets_host, "kestrav://localhost/"], home) as program,
          closed_cleanly(args.close_tool, program)):
        program.wait_line("started " + hosted)

    tampered = "kestrav://localhost/tampered"
    with (Program([args.assets_host, tampered], home) as program,
          closed_cleanly(args.close_tool, program)):
        # The page's refresh comes after its load; its script, had it run, would have left
        # before.
        seen = quiet_until(program.next_line, "finished kestrav://localhost/quiet",
                           "the tampered page's refresh")
        others = [line for line in seen if line.split(" ", 1)[1] != tampered]
        check(not others, f"the tampered script ran: {others}")


MARKER = "kestrav-download-marker"

DOWNLOAD_PAGE = """<!doctype html><script>""" + REPORT_JS + """
function download() {{
  const link = document.createElement('a');
  link.href = '/report';
  link.download = '.report.txt';
  document.body.appendChild(link);
  link.click();
}}
window.onload = () => {{
  download();
  download();  // while the first one asks
  report({{clicked: 1}});
  // A second download once the test allows it.
  const poll = setInterval(() => fetch('/again').then((answer) => {{
    if (answer.ok) {{
      clearInterval(poll);
      download();
      report({{clicked: 2}});
    }}
  }}), 100);
}};
</script>"""


def files_holding(folder, text):
    found = []
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            try:
                with open(path, "rb") as file:
                    if text.encode() in file.read(1 << 20):
                        found.append(path)
            except OSError:
                pass
    return found


def save_dialogs():
    return visible("^Save File$")


def save_dialog():
    dialogs = save_dialogs()
    return dialogs[0] if dialogs else None


def downloads_folder(home):
    """Makes `home` the one of a user whose Downloads folder is in it; the folder."""
    downloads = os.path.join(home, "Downloads")
    os.makedirs(downloads)
    config = os.path.join(home, "config")
    os.makedirs(config)
    with open(os.path.join(config, "user-dirs.dirs"), "w") as dirs:
        dirs.write('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
    return downloads


def downloading(args, home):
    """The program showing the download page, with a Downloads folder in `home`."""
    return shown(args.host, home, {"/": DOWNLOAD_PAGE, "/report": MARKER}, HOME=home)


def case_download(args, home):
    """A page's download asks where to save it, one dialog at a time, offering a bare file name;
    nothing is written unless the user accepts."""
    downloads = downloads_folder(home)
    with (downloading(args, home) as (server, program),
          closed_cleanly(args.close_tool, program)):
        server.next_report("the first download")
        dialog = wait_for("the save dialog", save_dialog)
        time.sleep(1)
        check(len(save_dialogs()) == 1, f"{len(save_dialogs())} save dialogs at once")
        check(not files_holding(home, MARKER),
              f"written before the user chose: {files_holding(home, MARKER)}")
        press(dialog, "Escape")
        wait_for("the dialog to close", lambda: save_dialog() is None)
        time.sleep(1)
        check(not files_holding(home, MARKER),
              f"written after the user cancelled: {files_holding(home, MARKER)}")

        server.pages["/again"] = "yes"
        server.next_report("the second download")
        dialog = wait_for("the second save dialog", save_dialog)
        check(not files_holding(home, MARKER), "written before the user chose")
        press(dialog, "Return")
        saved = os.path.join(downloads, "report.txt")
        wait_for("the accepted download", lambda: files_holding(home, MARKER) == [saved])


def case_download_close(args, home):
    """Closing the window while a page's save dialog is open cancels the download and ends the
    program: the dialog does not hold the window."""
    downloads_folder(home)
    with (downloading(args, home) as (server, program),
          closed_cleanly(args.close_tool, program)):
        server.next_report("the first download")
        wait_for("the save dialog", save_dialog)
    check(not files_holding(home, MARKER), f"written: {files_holding(home, MARKER)}")


COOKIE_PAGE = """<!doctype html><script>""" + REPORT_JS + """
report({{cookies: document.cookie.split('; ').sort()}});
</script>"""


def cookie_runs(args, home, extra):
    """Two runs with one home: the first gets a lasting and a session cookie with its page; the
    Cookie header of the second run's first request."""
    with Server({"/": COOKIE_PAGE, "/again": COOKIE_PAGE}) as server:
        server.headers["/"] = [("Set-Cookie", "kept=1; Max-Age=86400; Path=/"),
                               ("Set-Cookie", "session=1; Path=/")]
        for page in ("/", "/again"):
            with (Program([args.host, server.origin + page, *extra], home) as program,
                  closed_cleanly(args.close_tool, program)):
                cookies = server.next_report("its cookies")["cookies"]
                if page == "/":
                    check(cookies == ["kept=1", "session=1"], f"the first run has {cookies}")
        return next(headers.get("Cookie") for path, headers in server.seen if path == "/again")


def case_cookies(args, home):
    """Cookies with a lifetime outlive the program, in the data folder, which only its owner may
    enter; session cookies end with the program."""
    sent = cookie_runs(args, home, [])
    check(sent == "kept=1", f"the second run's first request sent Cookie: {sent}")
    # What the engine makes inside is closed to others by the folder itself.
    mode = os.stat(os.path.join(home, "data", IDENTIFIER)).st_mode & 0o777
    check(mode == 0o700, f"the data folder has mode {mode:o}")


def case_cookies_incognito(args, home):
    """An incognito window keeps no cookie across runs."""
    sent = cookie_runs(args, home, ["--incognito"])
    check(sent is None, f"the second incognito run sent Cookie: {sent}")


CASES = {
    "cookies": case_cookies,
    "cookies-incognito": case_cookies_incognito,
    **{name: lambda args, home, scale=scale: case_window(args, home, scale)
       for name, scale in SCALES.items()},
    "page": case_page,
    "backend": case_backend,
    "setup-failure": case_setup_failure,
    "no-display": case_no_display,
    "assets": case_assets,
    "download": case_download,
    "download-close": case_download_close,
}


if __name__ == "__main__":
    sys.exit(case_main(CASES, ["backend-host", "assets-host", "hosted-url"]))
