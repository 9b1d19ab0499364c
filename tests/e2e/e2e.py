#!/usr/bin/env python3
"""End-to-end cases for the Linux shell. Each case starts a local HTTP server on 127.0.0.1, runs a
host program that shows one of the server's pages, lets the page report back with POSTs to
/report, checks the window from outside through X11 and closes it with a real close request.

Run under an X server of its own (CTest uses xvfb-run -a). Exit status 0 when the case passes.
"""

import argparse
import http.server
import json
import os
import queue
import subprocess
import sys
import tempfile
import threading
import time

TITLE = "Quorvel"
IDENTIFIER = "windows.quorvel.tech"
TIMEOUT = 30.0


class Failed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failed(message)


def wait_for(what, predicate, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failed(f"timed out waiting for {what}")
        time.sleep(0.02)


# --------------------------------------------------------------------------------------------
# The local server


class Server:
    """Serves `pages` (path -> HTML, with {port} and {origin} filled in) and collects reports."""

    def __init__(self, pages):
        self.pages = pages
        self.reports = queue.Queue()
        self.requested = []
        self.pings = []
        self.release_pages = threading.Event()
        self.release_pages.set()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                server.requested.append(self.path)
                page = server.pages.get(self.path)
                if page is None:
                    self.send_error(404)
                    return
                server.release_pages.wait(TIMEOUT)
                body = page.format(port=server.port, origin=server.origin).encode()
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)

            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                body = self.rfile.read(length)
                if self.path == "/ping":
                    server.pings.append(time.monotonic())
                elif self.path == "/report":
                    server.reports.put(json.loads(body))
                self.send_response(204)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.end_headers()

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_address[1]
        self.origin = f"http://127.0.0.1:{self.port}"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def next_report(self, what, timeout=TIMEOUT):
        try:
            return self.reports.get(timeout=timeout)
        except queue.Empty:
            raise Failed(f"timed out waiting for the page to report {what}") from None

    def close(self):
        self.httpd.shutdown()


# --------------------------------------------------------------------------------------------
# The program and its window


class Program:
    def __init__(self, argv, home):
        env = dict(os.environ)
        env["NO_AT_BRIDGE"] = "1"
        env["XDG_CACHE_HOME"] = os.path.join(home, "cache")
        env["XDG_DATA_HOME"] = os.path.join(home, "data")
        env["XDG_CONFIG_HOME"] = os.path.join(home, "config")
        self.data_home = env["XDG_DATA_HOME"]
        self.stderr_file = tempfile.TemporaryFile()
        self.process = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL,
                                        stderr=self.stderr_file)

    def running(self):
        return self.process.poll() is None

    def wait_exit(self, timeout=TIMEOUT):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failed("the program did not end after its window was closed") from None

    def stderr(self):
        self.stderr_file.seek(0)
        return self.stderr_file.read().decode(errors="replace")

    def kill(self):
        if self.running():
            self.process.kill()
            self.process.wait()


def xdotool(*args):
    result = subprocess.run(["xdotool", *args], capture_output=True, text=True)
    return result.stdout.strip() if result.returncode == 0 else None


def find_window(program):
    def found():
        check(program.running(), f"the program ended early:\n{program.stderr()}")
        ids = xdotool("search", "--name", f"^{TITLE}$")
        return ids.split()[0] if ids else None

    return wait_for(f"a window titled {TITLE!r}", found)


def window_exists(window):
    ids = xdotool("search", "--name", f"^{TITLE}$")
    return ids is not None and window in ids.split()


def client_size(window):
    # Without a window manager the X window is exactly the client area.
    shell = xdotool("getwindowgeometry", "--shell", window)
    check(shell is not None, f"cannot read the geometry of window {window}")
    values = dict(line.split("=", 1) for line in shell.splitlines())
    return int(values["WIDTH"]), int(values["HEIGHT"])


def close_window(close_tool, window):
    subprocess.run([close_tool, window], check=True)


def expect_clean_exit(program):
    code = program.wait_exit()
    check(code == 0, f"exit status {code}, expected 0; standard error:\n{program.stderr()}")
    check("panicked" not in program.stderr(), f"failure report:\n{program.stderr()}")


# --------------------------------------------------------------------------------------------
# Cases

# Page templates are str.format() texts: {origin} and {port} are filled in, braces are doubled.
REPORT_JS = """
function report(value) {{
  return fetch('{origin}/report', {{method: 'POST', body: JSON.stringify(value)}});
}}
"""

WINDOW_PAGE = """<!doctype html><title>page title is not the window title</title>
<script>""" + REPORT_JS + """
report({{loaded: true}});
</script>"""


def case_window(args, home):
    """Title from the first frame, inner size, minimum size after a small resize, close -> 0."""
    server = Server({"/": WINDOW_PAGE})
    server.release_pages.clear()  # the page waits until the window has been looked at
    program = Program([args.host, server.origin + "/"], home)
    try:
        window = find_window(program)
        check(server.reports.empty(), "the page loaded before the window was checked")
        size = client_size(window)
        check(size == (1200, 800), f"client area {size}, expected (1200, 800)")
        server.release_pages.set()
        server.next_report("that it loaded")
        check(xdotool("getwindowname", window) == TITLE, "the page changed the window title")

        subprocess.run(["xdotool", "windowsize", window, "600", "400"], check=True)
        size = wait_for("the minimum size to hold",
                        lambda: (s := client_size(window)) != (1200, 800) and s)
        check(size[0] >= 900 and size[1] >= 600, f"client area {size} below 900 x 600")
        wait_for("the window to settle at 900 x 600", lambda: client_size(window) == (900, 600),
                 timeout=5)

        close_window(args.close_tool, window)
        expect_clean_exit(program)
        check(os.path.isdir(os.path.join(program.data_home, IDENTIFIER)),
              "the web view's data folder was not made below the local data folder")
    finally:
        program.kill()
        server.close()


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
    server = Server({"/": PAGE_MAIN, "/frame?same": PAGE_FRAME, "/frame?cross": PAGE_FRAME})
    program = Program([args.host, server.origin + "/"], home)
    try:
        window = find_window(program)
        result = server.next_report("its scripts")
        check(result["early"], "window.ipc missing before the page's first script")
        check(result["frames"] == {"same": True, "cross": True},
              f"window.ipc in frames: {result['frames']}")

        subprocess.run(["xdotool", "mousemove", "--window", window, "600", "700", "click", "1"],
                       check=True)
        opened = server.next_report("window.open")["opened"]
        check(opened is None, f"window.open gave {opened}, expected null")

        check(server.next_report("that it closes itself") == {"closing": True}, "unexpected report")
        # Once the page's web view is gone its pings stop; the window stays.
        wait_for("the page's pings to stop",
                 lambda: server.pings and time.monotonic() - server.pings[-1] > 1.0)
        check(program.running(), "window.close() ended the program")
        check(window_exists(window), "window.close() closed the main window")
        check("/popup" not in server.requested, "window.open loaded its page")

        close_window(args.close_tool, window)
        expect_clean_exit(program)
    finally:
        program.kill()
        server.close()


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
    server = Server({"/": BACKEND_PAGE})
    page = server.origin + "/"
    program = Program([args.backend_host, page], home)
    try:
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

        close_window(args.close_tool, window)
        expect_clean_exit(program)
    finally:
        program.kill()
        server.close()


CASES = {"window": case_window, "page": case_page, "backend": case_backend}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--case", choices=CASES, required=True)
    parser.add_argument("--host", required=True)
    parser.add_argument("--backend-host", required=True)
    parser.add_argument("--close-tool", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="kestrav-e2e-") as home:
        try:
            CASES[args.case](args, home)
        except Failed as failure:
            print(f"FAILED {args.case}: {failure}", file=sys.stderr)
            return 1
    print(f"passed {args.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
