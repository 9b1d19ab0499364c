#!/usr/bin/env python3
"""Start-up time from exec to the first finished page load, for the shell's real start path and
for the floor program, alternating, after warm-up runs. The page reports its load event to the
local server that serves it; both programs are timed the same way.

Usage: startup.py --program NAME=PATH [--program ...] --close-tool PATH [--runs 10] [--warmup 2]
Run under an X server (xvfb-run -a)."""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))

from testkit.checks import Failed  # noqa: E402
from testkit.program import home_environment  # noqa: E402
from testkit.server import Server  # noqa: E402
from testkit.x11 import find_window  # noqa: E402

PAGE = b"""<!doctype html><title>start-up</title><p>Quorvel start-up page</p>
<script>
addEventListener('load', () => fetch('/report', {method: 'POST', body: '"loaded"'}));
</script>"""


def page_server():
    """Serves PAGE; each load event comes as a report."""
    return Server({"/": PAGE})


def one_run(path, server, close_tool, env):
    start = time.perf_counter()
    process = subprocess.Popen([path, server.origin + "/"], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        server.next_report("the load event", timeout=60)
    except Failed:
        process.kill()
        raise SystemExit(f"{path}: the page did not load") from None
    elapsed = server.reported_at - start
    subprocess.run([close_tool, find_window(process)], check=True)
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
    server = page_server()
    with tempfile.TemporaryDirectory(prefix="kestrav-bench-") as home:
        env = home_environment(home)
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
