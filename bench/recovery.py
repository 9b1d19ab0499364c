#!/usr/bin/env python3
"""Recovery time: from the kill of the page's web process to the first bridge answer in the
document that replaces it, for the shell's real start path. Each program takes as many kills as
it recovers from by itself; the page reports when its first bridge call was answered, by the
system's clock, to the local server that serves it.

Usage: recovery.py --host PATH --close-tool PATH [--runs 12]
Run under an X server (xvfb-run -a)."""

import argparse
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

from recovery_e2e import kill_web_process, new_document, start  # noqa: E402
from testkit.case import closed_cleanly  # noqa: E402

# Automatic recoveries a program makes before it asks (shell/recovery.h).
KILLS_PER_PROGRAM = 3


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--close-tool", required=True)
    parser.add_argument("--runs", type=int, default=12)
    args = parser.parse_args()
    times = []
    with tempfile.TemporaryDirectory(prefix="kestrav-bench-") as home:
        while len(times) < args.runs:
            with (start(args, home) as (server, program),
                  closed_cleanly(args.close_tool, program)):
                seen = set()
                new_document(server, seen)
                for _ in range(min(KILLS_PER_PROGRAM, args.runs - len(times))):
                    # The web process settles after its load before it is killed, as in use.
                    time.sleep(0.5)
                    kill_web_process(program)
                    killed_at = time.time()
                    times.append(new_document(server, seen)["answeredAt"] / 1000 - killed_at)
    print(f"kill to first bridge answer: median {statistics.median(times) * 1000:7.1f} ms  "
          f"(min {min(times) * 1000:.1f}, max {max(times) * 1000:.1f}, {len(times)} runs)")


if __name__ == "__main__":
    main()
