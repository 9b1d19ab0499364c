#!/usr/bin/env python3
"""A page posts forty 16 MiB worst-shaped host messages as fast as it can (the end-to-end case
`flood`). Prints the program's peak resident memory, how long its short requests waited
meanwhile, and the time from the close request to the process's exit.

By default the window is closed once the flood has been answered, with a few large texts and
hundreds of replies still queued. With --close-early it is closed as soon as the page has posted
the forty texts, with the whole flood still queued; the peak then also covers the way out.

With --floor the shell is held against a bare engine host (flood_floor) in turns, for both
forms: forty 16 MiB texts by host message, then forty 40 MiB request bodies with the right key
for a refused command; twenty short round trips are timed meanwhile, and the window is closed as
soon as they are done, with the flood still queued. Each side's figures are printed, then the
shell's over the floor's. A third form (--forms json-bodies) sends the worst-shaped 16 MiB text
as a JSON body for the refused command, which is read through before the refusal. With more
than one run, each form's peaks and longest trips are then summed up over the runs: their medians,
shell over floor, as the worst of twenty samples swings widely from one run to the next.

Usage: flood.py --host PATH --close-tool PATH [--runs 1] [--close-early | --floor PATH [--forms ...]]
It starts an X server of its own."""

import argparse
import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from bridge_e2e import FLOOD_PAGE  # noqa: E402
from testkit.bridge_pages import BRIDGE_JS  # noqa: E402
from testkit.case import shown  # noqa: E402
from testkit.server import REPORT_JS  # noqa: E402
from testkit.x11 import Xvfb, close_window, find_window  # noqa: E402

# Where the page has posted its forty texts and starts its short requests.
POSTED = "}})));\n"
assert FLOOD_PAGE.count(POSTED) == 1
EARLY_PAGE = FLOOD_PAGE.replace(POSTED, POSTED + "  report({{posted: true}});\n")


# The page of a side-by-side run: `side` says how each side sends, the rest is the same.
FLOOD_RUN_JS = """
const worst = '[' + '[],'.repeat(Math.floor((16 * 1024 * 1024 - 200) / 3)) + '[]]';
const body = new Uint8Array(40 * 1024 * 1024);
(async () => {{
  await side.ready();
  for (let i = 0; i < 40; i++) side.big();
  const waits = [];
  for (let i = 0; i < 20; i++) {{
    const start = performance.now();
    await side.short();
    waits.push(performance.now() - start);
  }}
  report({{waits}});
}})();
"""

# The message form: the bridge's own text, refused; a short request answered "not found".
SHELL_MESSAGES = """<!doctype html>
<script>""" + BRIDGE_JS + """
const side = {{
  ready: () => outcome(internals.invoke('hello')),
  big: () => window.ipc.postMessage('{{"cmd":"plugin:window|title","callback":'
      + internals.transformCallback(() => {{}}, true) + ',"error":'
      + internals.transformCallback(() => {{}}, true) + ',"payload":' + worst
      + ',"options":null,"__KESTRAV_INVOKE_KEY__":"' + invokeKey + '"}}'),
  short: () => outcome(sendMessageForm('hello', {{}})),
}};
""" + FLOOD_RUN_JS + "</script>"

# The request form: raw bytes with the right key for a refused command.
SHELL_BODIES = """<!doctype html>
<script>""" + BRIDGE_JS + """
const side = {{
  ready: () => outcome(internals.invoke('hello')),
  big: () => realFetch('ipc://localhost/plugin%3Awindow%7Ctitle', {{method: 'POST', body,
      headers: {{'Content-Type': 'application/octet-stream', 'Kestrav-Callback': '1',
                 'Kestrav-Error': '2', 'Kestrav-Invoke-Key': invokeKey}}}}).catch(() => {{}}),
  short: () => outcome(internals.invoke('hello')),
}};
""" + FLOOD_RUN_JS + "</script>"

FLOOR_JS = REPORT_JS + """
const pending = new Map();
let next = 0;
window.__floorAnswer = (id) => {{ pending.get(id)(); pending.delete(id); }};
const channel = window.webkit.messageHandlers.floor;
"""

FLOOR_MESSAGES = """<!doctype html>
<script>""" + FLOOR_JS + """
const side = {{
  ready: async () => {{}},
  big: () => channel.postMessage('{{"cmd":"plugin:window|title","callback":1,"error":2,"payload":'
      + worst + ',"options":null,"__KESTRAV_INVOKE_KEY__":"01234567890123456789"}}'),
  short: () => new Promise((resolve) => {{
    const id = next++;
    pending.set(id, resolve);
    channel.postMessage('short:' + id);
  }}),
}};
""" + FLOOD_RUN_JS + "</script>"

FLOOR_BODIES = """<!doctype html>
<script>""" + FLOOR_JS + """
const side = {{
  ready: async () => {{}},
  big: () => fetch('ipc://localhost/drop', {{method: 'POST', body}}).catch(() => {{}}),
  short: () => fetch('ipc://localhost/short', {{method: 'POST', body: '{{}}'}}).then((r) => r.text()),
}};
""" + FLOOD_RUN_JS + "</script>"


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
    page = EARLY_PAGE if args.close_early else FLOOD_PAGE
    with shown(args.host, home, {"/": page}) as (server, program):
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


# The request form with the worst-shaped text as a JSON body, refused: it is still read through.
SHELL_JSON_BODIES = SHELL_BODIES.replace("method: 'POST', body,", "method: 'POST', body: worst,") \
    .replace("'application/octet-stream'", "'application/json'")
FLOOR_JSON_BODIES = FLOOR_BODIES.replace("{{method: 'POST', body}}",
                                         "{{method: 'POST', body: worst}}")
assert SHELL_JSON_BODIES.count("body: worst") == FLOOR_JSON_BODIES.count("body: worst") == 1
assert "application/json" in SHELL_JSON_BODIES

FORMS = {
    "messages": ("message form, forty 16 MiB texts", SHELL_MESSAGES, FLOOR_MESSAGES),
    "bodies": ("request form, forty 40 MiB bodies", SHELL_BODIES, FLOOR_BODIES),
    "json-bodies": ("request form, forty 16 MiB JSON bodies", SHELL_JSON_BODIES,
                    FLOOR_JSON_BODIES),
}


def run_side(args, home, program_path, page):
    with shown(program_path, home, {"/": page}) as (server, program):
        window = find_window(program)
        waits = server.next_report("the short round trips", timeout=600)["waits"]
        exit_s, code, peak = close_and_time(args, program, window)
        return {"peak": peak, "exit_s": exit_s, "code": code, "waits": waits}


def side_line(name, r):
    waits = r["waits"]
    return (f"  {name:5}: peak resident {r['peak']:6.0f} MiB; short round trips median "
            f"{statistics.median(waits):6.0f} ms, longest {max(waits):6.0f} ms; close to exit "
            f"{r['exit_s']:.2f} s (status {r['code']})")


def summary_line(name, values, unit):
    return (f"  {name:5}: median {statistics.median(values):6.0f} {unit} "
            f"(runs: {', '.join(f'{v:.0f}' for v in values)})")


def print_summary(form, runs):
    print(f"over {len(runs)} runs, {form}:")
    for label, key in (("peak resident memory", "peak"), ("longest short round trip", "longest")):
        shell = [r["shell"][key] for r in runs]
        floor = [r["floor"][key] for r in runs]
        print(f" {label}:")
        print(summary_line("shell", shell, "MiB" if key == "peak" else "ms"))
        print(summary_line("floor", floor, "MiB" if key == "peak" else "ms"))
        print(f"  shell / floor: {statistics.median(shell) / max(statistics.median(floor), 1):.2f}x"
              " (medians)")


def against_floor(args):
    forms = [FORMS[name] for name in args.forms]
    over_runs = {form: [] for form, _, _ in forms}
    for run in range(args.runs):
        for form, shell_page, floor_page in forms:
            results = {}
            # Turns: the floor first on every other run, so that neither always follows the other.
            order = [("shell", args.host, shell_page), ("floor", args.floor, floor_page)]
            if run % 2:
                order.reverse()
            for name, program_path, page in order:
                with tempfile.TemporaryDirectory(prefix="kestrav-flood-",
                                                 ignore_cleanup_errors=True) as home:
                    with Xvfb():
                        results[name] = run_side(args, home, program_path, page)
            shell, floor = results["shell"], results["floor"]
            print(f"run {run + 1}, {form}:")
            print(side_line("shell", shell))
            print(side_line("floor", floor))
            print(f"  shell / floor: peak {shell['peak'] / floor['peak']:.2f}x; longest short round "
                  f"trip {max(shell['waits']) / max(max(floor['waits']), 1):.2f}x; median "
                  f"{statistics.median(shell['waits']) / max(statistics.median(floor['waits']), 1):.2f}x; "
                  f"close to exit {shell['exit_s']:.2f} s vs {floor['exit_s']:.2f} s", flush=True)
            over_runs[form].append({side: {"peak": r["peak"], "longest": max(r["waits"])}
                                    for side, r in results.items()})
    if args.runs > 1:
        for form, runs in over_runs.items():
            print_summary(form, runs)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--close-tool", required=True)
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--close-early", action="store_true")
    parser.add_argument("--floor")
    parser.add_argument("--forms", nargs="+", choices=list(FORMS), default=list(FORMS),
                        help="with --floor: which floods to run")
    args = parser.parse_args()
    if args.floor:
        against_floor(args)
        return 0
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
