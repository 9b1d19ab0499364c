#!/usr/bin/env python3
"""Round trips of the page bridge in WebKitGTK: serves the benchmark page on 127.0.0.1, runs
bridge_roundtrip_host on it (under xvfb-run when there is no display) and prints the host's
figures with the ratio of the bridge's request form to the bare fetch floor.

Usage: bridge_roundtrip.py HOST_PROGRAM
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))

from testkit.program import home_environment  # noqa: E402
from testkit.server import Server  # noqa: E402

CALLS = 1000

PAGE = """<!doctype html>
<script>
const internals = window.__KESTRAV_INTERNALS__;
const CALLS = %d;
(async () => {
  // Blocks of each kind in turn, so that a busy machine weighs on all of them alike.
  const BLOCK = 100;
  for (let block = 0; block < CALLS / BLOCK; block++) {
    for (let i = 0; i < BLOCK; i++) {
      await fetch('ipc://localhost/__floor', {method: 'POST', body: '{}'});
    }
    // The same POST with the four headers of the request form, its answer read as JSON.
    for (let i = 0; i < BLOCK; i++) {
      const response = await fetch('ipc://localhost/__floor_headers', {method: 'POST',
          body: '{}', headers: {'Content-Type': 'application/json', 'Kestrav-Callback': '1',
          'Kestrav-Error': '2', 'Kestrav-Invoke-Key': '01234567890123456789'}});
      await response.json();
    }
    // ... and answered with the headers and body of the shell's refusal.
    for (let i = 0; i < BLOCK; i++) {
      const response = await fetch('ipc://localhost/__floor_answer', {method: 'POST',
          body: '{}', headers: {'Content-Type': 'application/json', 'Kestrav-Callback': '1',
          'Kestrav-Error': '2', 'Kestrav-Invoke-Key': '01234567890123456789'}});
      response.headers.get('Kestrav-Response');
      await response.json();
    }
    // The bridge's whole page side, answered by the floor instead of the shell.
    for (let i = 0; i < BLOCK; i++) {
      await internals.invoke('__floor_invoke').catch(() => {});
    }
    for (let i = 0; i < BLOCK; i++) {
      await internals.invoke('plugin:window|title').catch(() => {});
    }
  }
  // One event to 100 listeners: each round waits until all of them have heard it.
  let waiting = 0;
  let heard = null;
  for (let i = 0; i < 100; i++) {
    await internals.invoke('plugin:event|listen', {event: 'bench', target: {kind: 'Any'},
        handler: internals.transformCallback(() => { if (--waiting === 0) heard(); })});
  }
  for (let i = 0; i < CALLS; i++) {
    waiting = 100;
    const all = new Promise((resolve) => { heard = resolve; });
    await internals.invoke('plugin:event|emit', {event: 'bench', payload: i});
    await all;
  }
  // The message form: the request form fails once, and the document keeps to host messages.
  const realFetch = window.fetch;
  window.fetch = (url, init) => String(url).startsWith('ipc:')
      ? Promise.reject(new TypeError('benchmark')) : realFetch(url, init);
  for (let i = 0; i < CALLS + 1; i++) {
    await internals.invoke('plugin:window|title').catch(() => {});
  }
  window.ipc.postMessage('done');
})();
</script>""" % CALLS


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    server = Server({"/": PAGE.encode()})
    command = [sys.argv[1], server.origin + "/"]
    if not os.environ.get("DISPLAY"):
        if not shutil.which("xvfb-run"):
            sys.exit("no display and no xvfb-run")
        command = ["xvfb-run", "-a", "-s", "-screen 0 1920x1080x24 -noreset"] + command
    with tempfile.TemporaryDirectory(prefix="kestrav-bench-") as home:
        result = subprocess.run(command, env=home_environment(home), capture_output=True,
                                text=True, timeout=300)
    server.close()
    print(result.stdout, end="")
    if result.returncode != 0:
        sys.exit(f"host ended with {result.returncode}:\n{result.stderr}")
    medians = {m.group(1).strip(): float(m.group(2)) for m in
               re.finditer(r"^(.*?)\s+calls\s+\d+\s+median\s+([\d.]+) us", result.stdout, re.M)}
    floor = medians.get("request form /__floor")
    ours = medians.get("request form /plugin%3Awindow%7Ctitle")
    if floor and ours:
        print(f"request form median / bare fetch floor median: {ours / floor:.2f} (goal <= 1.25)")


if __name__ == "__main__":
    main()
