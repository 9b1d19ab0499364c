#!/usr/bin/env python3
"""End-to-end cases for the page bridge in the real engine: the page globals, invoke over both
forms with the shell's refusals, the fallback from the request form to the message form, large
results through the channel-fetch path, and the event channel with the window's own events.
The pages and the reports expected of them are shared with the Windows product's run in
Chromium (bridge_pages.py).

Each case starts an X server of its own (Xvfb). Exit status 0 when the case passes.
"""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bridge_pages import (EVENTS_PAGE, FRAME_PAGE, FRAME_POSTED, FRAMES_PAGE,  # noqa: E402
                          GLOBALS_PAGE, LINUX, STRICT_PAGE, check_events, check_globals,
                          check_strict)
from e2e import (Program, Server, check, client_size, close_window,  # noqa: E402
                 expect_clean_exit, find_window, run_case, wait_for, window_exists)


def product_page(args, home, page, check_report, what):
    """The product's context showing `page`, whose one report `check_report` judges."""
    server = Server({"/": page})
    program = Program([args.host, server.origin + "/"], home)
    try:
        window = find_window(program)
        check_report(server.next_report(what), LINUX)
        close_window(args.close_tool, window)
        expect_clean_exit(program)
    finally:
        program.kill()
        server.close()


def case_bridge(args, home):
    """The product's context: globals, refusals over both forms, the fallback."""
    product_page(args, home, GLOBALS_PAGE, check_globals, "the bridge")


def case_strict(args, home):
    """A page whose policy keeps the request form out falls back to host messages at once."""
    product_page(args, home, STRICT_PAGE, check_strict, "its requests under the policy")


def case_events(args, home):
    """A context that grants the event family: listeners, window events, close requests."""
    server = Server({"/": EVENTS_PAGE})
    program = Program([args.bridge_host, server.origin + "/"], home)
    try:
        window = find_window(program)
        check_events(server.next_report("its listeners"), LINUX)

        subprocess.run(["xdotool", "windowsize", window, "1000", "700"], check=True)
        size = wait_for("the new size", lambda: (s := client_size(window)) != (1200, 800) and s)
        resized = None
        deadline = time.monotonic() + 10
        while resized != {"width": size[0], "height": size[1]}:
            check(time.monotonic() < deadline, f"no resize event for {size}, last {resized}")
            report = server.next_report("the resize event", timeout=10)
            check(report.get("event") == "kestrav://resize" and report.get("id") == 0,
                  f"unexpected report {report}")
            resized = report["resized"]

        close_window(args.close_tool, window)
        check(server.next_report("the close request") == {"closeHeard": True},
              "the page did not hear the close request")
        time.sleep(0.5)
        check(program.running() and window_exists(window),
              "the window closed although a WebviewWindow listener claimed the request")

        # Now only an Any listener is left: the window closes as usual.
        close_window(args.close_tool, window)
        expect_clean_exit(program)
    finally:
        program.kill()
        server.close()


def case_frames(args, home):
    """A cross-origin frame's host message is never taken for the top document's."""
    frames_page = FRAMES_PAGE.replace("{frame_origin}", "http://localhost:{port}")
    server = Server({"/": frames_page, "/frame": FRAME_PAGE})
    program = Program([args.bridge_host, server.origin + "/"], home)
    try:
        window = find_window(program)
        reports = []
        while {"heard": "from-top"} not in reports:
            reports.append(server.next_report("the top page's own emit"))
        check(FRAME_POSTED in reports, f"the frame did not post: {reports}")
        # The frame posted first; its event would have come before, or very soon after.
        time.sleep(1)
        while not server.reports.empty():
            reports.append(server.reports.get())
        check({"heard": "from-frame"} not in reports, f"the frame's message was taken: {reports}")
        close_window(args.close_tool, window)
        expect_clean_exit(program)
    finally:
        program.kill()
        server.close()


CASES = {"bridge": case_bridge, "strict": case_strict, "events": case_events,
         "frames": case_frames}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--case", choices=CASES, required=True)
    parser.add_argument("--host", required=True)
    parser.add_argument("--bridge-host", required=True)
    parser.add_argument("--close-tool", required=True)
    return run_case(CASES, parser.parse_args())


if __name__ == "__main__":
    sys.exit(main())
