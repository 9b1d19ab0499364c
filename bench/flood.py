#!/usr/bin/env python3
"""A page posts forty 16 MiB worst-shaped host messages as fast as it can (the end-to-end case
`flood`). Prints the program's peak resident memory while it does, how long its short requests
waited meanwhile, and the time from the close request to the process's exit with texts and
replies still queued.

Usage: flood.py --host PATH --close-tool PATH [--runs 1]
It starts an X server of its own."""

import argparse
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from bridge_e2e import FLOOD_PAGE  # noqa: E402
from e2e import Program, Server, Xvfb, close_window, find_window  # noqa: E402


def peak_resident_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def run_once(args, home):
    server = Server({"/": FLOOD_PAGE})
    program = Program([args.host, server.origin + "/"], home)
    try:
        window = find_window(program)
        answers = server.next_report("the flood's answers", timeout=600)
        server.next_report("what it left queued", timeout=120)
        peak = peak_resident_mib(program.process.pid)
        asked = time.monotonic()
        close_window(args.close_tool, window)
        code = program.wait_exit(timeout=600)
        return {"peak": peak, "exit_s": time.monotonic() - asked, "code": code,
                "waits": answers["waits"], "counts": answers["counts"]}
    finally:
        program.kill()
        server.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--close-tool", required=True)
    parser.add_argument("--runs", type=int, default=1)
    args = parser.parse_args()
    for run in range(args.runs):
        with tempfile.TemporaryDirectory(prefix="kestrav-flood-", ignore_cleanup_errors=True) as home:
            with Xvfb():
                r = run_once(args, home)
        waits = r["waits"]
        print(f"run {run + 1}: peak resident {r['peak']:.0f} MiB; close to exit {r['exit_s']:.2f} s "
              f"(status {r['code']}); short request waits: median {statistics.median(waits):.0f} ms, "
              f"max {max(waits):.0f} ms; answers {r['counts']}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
