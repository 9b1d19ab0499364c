#!/usr/bin/env python3
"""Start-up time from exec to the first finished page load, for the shell's real start path and
for the floor program, alternating, after warm-up runs. The page reports its load event to the
local server that serves it; both programs are timed the same way.

Usage: startup.py --program NAME=PATH [--program ...] --close-tool PATH [--runs 10] [--warmup 2]
Run under an X server (xvfb-run -a)."""

import argparse
import http.server
import os
import statistics
import subprocess
import tempfile
import threading
import time

PAGE = b"""<!doctype html><title>start-up</title><p>Quorvel start-up page</p>
<script>
addEventListener('load', () => fetch('/loaded', {method: 'POST'}));
</script>"""


class Server:
    def __init__(self):
        self.loaded = threading.Event()
        self.loaded_at = None
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(PAGE)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(PAGE)

            def do_POST(self):
                server.loaded_at = time.perf_counter()
                server.loaded.set()
                self.send_response(204)
                self.end_headers()

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()


def visible_window(process):
    while process.poll() is None:
        ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Quorvel$"],
                             capture_output=True, text=True).stdout.split()
        if ids:
            return ids[0]
        time.sleep(0.01)
    raise SystemExit(f"the program ended with status {process.returncode} before its window")


def one_run(path, server, close_tool, env):
    server.loaded.clear()
    start = time.perf_counter()
    process = subprocess.Popen([path, server.url], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    if not server.loaded.wait(60):
        process.kill()
        raise SystemExit(f"{path}: the page did not load")
    elapsed = server.loaded_at - start
    subprocess.run([close_tool, visible_window(process)], check=True)
    if process.wait(30) != 0:
        raise SystemExit(f"{path}: exit status {process.returncode}")
    return elapsed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", action="append", required=True)
    parser.add_argument("--close-tool", required=True)
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--warmup", type=int, default=2)
    args = parser.parse_args()
    programs = dict(p.split("=", 1) for p in args.program)
    server = Server()
    with tempfile.TemporaryDirectory(prefix="kestrav-bench-") as home:
        env = dict(os.environ, NO_AT_BRIDGE="1", XDG_CACHE_HOME=os.path.join(home, "cache"),
                   XDG_DATA_HOME=os.path.join(home, "data"))
        times = {name: [] for name in programs}
        for run in range(args.warmup + args.runs):
            for name, path in programs.items():
                elapsed = one_run(path, server, args.close_tool, env)
                if run >= args.warmup:
                    times[name].append(elapsed)
    medians = {name: statistics.median(values) for name, values in times.items()}
    for name, values in times.items():
        print(f"{name:>8}: median {medians[name] * 1000:7.1f} ms  "
              f"(min {min(values) * 1000:.1f}, max {max(values) * 1000:.1f}, {len(values)} runs)")
    names = list(programs)
    if len(names) == 2:
        print(f"ratio {names[0]} / {names[1]}: {medians[names[0]] / medians[names[1]]:.3f}")


if __name__ == "__main__":
    main()
