#!/usr/bin/env python3
"""A page posts forty 16 MiB worst-shaped host messages as fast as it can (the end-to-end case
`flood`). Prints the program's peak resident memory, how long its short requests waited
meanwhile, and the time from the close request to the process's exit.

By default the window is closed once the flood has been answered, with a few large texts and
hundreds of replies still queued. With --close-early it is closed as soon as the page has posted
the forty texts, with the whole flood still queued; the peak then also covers the way out.

Usage: flood.py --host PATH --close-tool PATH [--runs 1] [--close-early]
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

# Where the page has posted its forty texts and starts its short requests.
POSTED = "}})));\n"
assert FLOOD_PAGE.count(POSTED) == 1
EARLY_PAGE = FLOOD_PAGE.replace(POSTED, POSTED + "  report({{posted: true}});\n")


def peak_resident_mib(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return float("nan")


def close_and_time(args, program, window):
    """Closes the window; returns the seconds to the exit, the status and the last peak seen."""
    peak = peak_resident_mib(program.process.pid)
    asked = time.monotonic()
    close_window(args.close_tool, window)
    while program.running() and time.monotonic() - asked < 600:
        peak = max(peak, peak_resident_mib(program.process.pid))
        time.sleep(0.1)
    code = program.wait_exit(timeout=1)
    return time.monotonic() - asked, code, peak


def run_once(args, home):
    server = Server({"/": EARLY_PAGE if args.close_early else FLOOD_PAGE})
    program = Program([args.host, server.origin + "/"], home)
    try:
        window = find_window(program)
        if args.close_early:
            server.next_report("that it has posted the flood", timeout=600)
            exit_s, code, peak = close_and_time(args, program, window)
            return {"peak": peak, "exit_s": exit_s, "code": code}
        answers = server.next_report("the flood's answers", timeout=600)
        server.next_report("what it left queued", timeout=120)
        exit_s, code, peak = close_and_time(args, program, window)
        return {"peak": peak, "exit_s": exit_s, "code": code, "waits": answers["waits"],
                "counts": answers["counts"]}
    finally:
        program.kill()
        server.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--close-tool", required=True)
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--close-early", action="store_true")
    args = parser.parse_args()
    for run in range(args.runs):
        with tempfile.TemporaryDirectory(prefix="kestrav-flood-", ignore_cleanup_errors=True) as home:
            with Xvfb():
                r = run_once(args, home)
        line = (f"run {run + 1}: peak resident {r['peak']:.0f} MiB; close to exit "
                f"{r['exit_s']:.2f} s (status {r['code']})")
        if "waits" in r:
            waits = r["waits"]
            line += (f"; short request waits: median {statistics.median(waits):.0f} ms, "
                     f"max {max(waits):.0f} ms; answers {r['counts']}")
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
