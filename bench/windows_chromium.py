#!/usr/bin/env python3
"""Figures for the Windows product in Chromium, side by side in one run:
- start-up, from starting the program to the hosted page's load event: quorvel.exe under Wine
  with the stand-in runtime driving Debian's Chromium, next to the Linux shell in WebKitGTK
  (its test host showing a local page), alternating, after a warm-up run of each;
- the host's own share of an invoke round trip: in one hosted page, sequential invokes over the
  request form next to fetches that the stand-in answers itself (same interception, no host);
- recovery: from killing the page's renderer, or the browser process, to the new document's
  first bridge answer (three kills in a run, the most the host recovers by itself a minute).

Usage (under an X server, after both builds; tools/test-windows.sh made the Wine prefix):
  xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" python3 bench/windows_chromium.py
"""
import argparse
import os
import statistics
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, 'tests', 'wine', 'webview'))
sys.path.insert(0, os.path.join(ROOT, 'bench'))
sys.path.insert(0, os.path.join(ROOT, 'tests'))
from chromium_bridge import (RECOVERY_PAGE, Run, browser_processes,  # noqa: E402
                             closed_cleanly, html, kill)
from startup import one_run, page_server  # noqa: E402
from testkit.program import home_environment  # noqa: E402

LOADED_PAGE = """<!doctype html><title>start-up</title><p>Quorvel start-up page</p>
<script>addEventListener('load', () => fetch('/report', {method: 'POST', body: '"loaded"'}));</script>"""

ROUND_TRIP_PAGE = """<!doctype html><script>
const internals = window.__KESTRAV_INTERNALS__;
const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
async function timed(count, request) {
  const times = [];
  for (let i = 0; i < count; ++i) {
    const start = performance.now();
    await request();
    times.push(performance.now() - start);
  }
  return median(times);
}
(async () => {
  const invoke = () => internals.invoke('hello').catch(() => {});
  const echo = () => fetch('/echo', {method: 'POST', body: '{}'}).then((r) => r.text());
  await timed(20, invoke);
  await timed(20, echo);
  const result = {invoke: await timed(%(count)d, invoke), fetch: await timed(%(count)d, echo)};
  fetch('/report', {method: 'POST', body: JSON.stringify(result)});
})();
</script>"""


def windows_start(args, hosted):
    started = time.perf_counter()
    with Run(args, 'bench-start', {hosted + '/': {'body': LOADED_PAGE}}) as run:
        run.wait('the load event', lambda e: e.get('event') == 'report')
        elapsed = time.perf_counter() - started
        loaded = run.wait('the load', lambda e: e.get('event') == 'NavigationCompleted')
        # Only once the load is timed: the window is looked for, closed and the exit checked.
        with closed_cleanly(run):
            pass
        return elapsed, loaded['process_age_ms'] / 1000


def recovery_times(args, hosted, renderers):
    """Seconds from each kill to the report of the document that replaced the killed one."""
    name = 'bench-recovery-' + ('renderer' if renderers else 'browser')
    times = []
    with (Run(args, name, {hosted + '/': html(RECOVERY_PAGE, hosted, hang='false')}) as run,
          closed_cleanly(run)):
        run.report('the first document')
        for _ in range(3):
            killed = time.perf_counter()
            kill(browser_processes(renderers))
            run.report('the new document')
            times.append(time.perf_counter() - killed)
    return times


def main():
    build = os.path.join(ROOT, 'build')
    parser = argparse.ArgumentParser()
    parser.add_argument('--exe', default=os.path.join(build, 'windows', 'src', 'quorvel.exe'))
    parser.add_argument('--runtime', default=os.path.join(
        build, 'windows', 'tests', 'wine', 'webview', 'runtime'))
    parser.add_argument('--linux-host', default=os.path.join(build, 'linux', 'tests', 'e2e',
                                                             'e2e_host'))
    parser.add_argument('--close-tool', default=os.path.join(build, 'linux', 'tools', 'x11_close'))
    parser.add_argument('--hosted-url', default='https://app.quorvel.tech')
    parser.add_argument('--runs', type=int, default=5)
    parser.add_argument('--requests', type=int, default=200)
    parser.add_argument('--only', choices=('startup', 'round-trip', 'recovery'))
    args = parser.parse_args()
    args.runtime_mode = None
    os.environ.setdefault('KESTRAV_WINE_ROOT', os.path.join(build, 'windows', 'tests', 'wine',
                                                            'wine'))
    args.out = os.path.join(build, 'windows', 'bench')
    args.test_host = None
    hosted = args.hosted_url.rstrip('/')

    if args.only in (None, 'startup'):
        startup(args, hosted)
    if args.only in (None, 'round-trip'):
        round_trip(args, hosted)
    if args.only in (None, 'recovery'):
        ms = lambda values: f'median {statistics.median(values) * 1000:7.1f} ms ' \
                            f'(min {min(values) * 1000:.1f}, max {max(values) * 1000:.1f})'
        print('kill to the new document\'s first bridge answer, three kills a run:')
        print(f'  the page\'s renderer:   {ms(recovery_times(args, hosted, True))}')
        print(f'  the browser process:   {ms(recovery_times(args, hosted, False))}')


def startup(args, hosted):
    server = page_server()
    windows, windows_own, linux = [], [], []
    with tempfile.TemporaryDirectory(prefix='kestrav-bench-') as home:
        env = home_environment(home)
        for run in range(args.runs + 1):
            elapsed, own = windows_start(args, hosted)
            linux_elapsed = one_run(args.linux_host, server, args.close_tool, env)
            if run > 0:  # the first of each warms the caches
                windows.append(elapsed)
                windows_own.append(own)
                linux.append(linux_elapsed)
    ms = lambda values: f'median {statistics.median(values) * 1000:7.1f} ms ' \
                        f'(min {min(values) * 1000:.1f}, max {max(values) * 1000:.1f})'
    print(f'start-up to the load event, {args.runs} runs each:')
    print(f'  Windows, Wine + Chromium, from starting wine: {ms(windows)}')
    print(f'  Windows, from the Win32 process creation:     {ms(windows_own)}')
    print(f'  Linux, WebKitGTK:                             {ms(linux)}')


def round_trip(args, hosted):
    page = ROUND_TRIP_PAGE % {'count': args.requests}
    with Run(args, 'bench-round-trip', {hosted + '/': {'body': page}}) as run, closed_cleanly(run):
        result = run.report('the round trips')
    print(f'round trip, median of {args.requests} sequential requests in one page:')
    print(f'  invoke over the request form: {result["invoke"]:.2f} ms')
    print(f'  fetch the stand-in answers:   {result["fetch"]:.2f} ms')
    print(f'  the host\'s share:             {result["invoke"] - result["fetch"]:.2f} ms')


if __name__ == '__main__':
    main()
