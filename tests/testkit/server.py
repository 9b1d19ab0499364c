"""The local page server on 127.0.0.1."""

import http.server
import json
import queue
import threading
import time

from testkit.checks import TIMEOUT, Failed

# The page side of the server's /report, for a page template (braces doubled).
REPORT_JS = """
function report(value) {{
  return fetch('{origin}/report', {{method: 'POST', body: JSON.stringify(value)}});
}}
"""


class Server:
    """Serves `pages` (path -> page) and collects what they report with POSTs to /report. A text
    page is a str.format() text with {port} and {origin} filled in, braces doubled; a bytes page
    is served as it is; a page of None is answered 204 No Content: a navigation to it ends
    without a new document."""

    def __init__(self, pages, port=0):
        self.pages = pages
        self.reports = queue.Queue()
        self.reported_at = None  # time.perf_counter() at the last report
        self.requested = []
        self.pings = []
        self.ping_status = 204  # what a POST to /ping is answered
        self.headers = {}
        self.seen = []
        self.release_pages = threading.Event()
        self.release_pages.set()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                server.requested.append(self.path)
                server.seen.append((self.path, self.headers))
                if self.path not in server.pages:
                    self.send_error(404)
                    return
                server.release_pages.wait(TIMEOUT)
                page = server.pages[self.path]
                if page is None:
                    self.send_response(204)
                    self.end_headers()
                    return
                body = page if isinstance(page, bytes) else page.format(
                    port=server.port, origin=server.origin).encode()
                self.send_response(200)
                # A worker's script must be served as a script.
                self.send_header("Content-Type", "text/javascript" if self.path.endswith(".js")
                                 else "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                for name, value in server.headers.get(self.path, []):
                    self.send_header(name, value)
                self.end_headers()
                self.wfile.write(body)

            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                body = self.rfile.read(length)
                status = 204
                if self.path == "/ping":
                    server.pings.append(time.monotonic())
                    status = server.ping_status
                elif self.path == "/report":
                    server.reported_at = time.perf_counter()
                    server.reports.put(json.loads(body))
                self.send_response(status)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.end_headers()

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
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

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()
