#!/usr/bin/env python3
"""End-to-end cases for the page bridge in the real engine: the page globals, invoke over both
forms with the shell's refusals, the fallback from the request form to the message form, large
results through the channel-fetch path, and the event channel with the window's own events.

Each case starts an X server of its own (Xvfb). Exit status 0 when the case passes.
"""

import argparse
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e import (REPORT_JS, Program, Server, check, client_size, close_window,  # noqa: E402
                 expect_clean_exit, find_window, run_case, wait_for, window_exists)

NAME_REASON = "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."
# The answers the Windows checks (tests/wine/webview) hold the WebView2 host to as well.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data",
                       "bridge_answers.json")) as answers_file:
    ANSWERS = json.load(answers_file)

# Shared page helpers; braces are doubled for str.format().
BRIDGE_JS = REPORT_JS + """
const internals = window.__KESTRAV_INTERNALS__;
const outcome = (promise) => promise.then((ok) => ({{ok}}), (error) => ({{error: String(error)}}));
// Every request-form address the bridge posts to, in order.
const posted = [];
const realFetch = window.fetch;
let blockRequestForm = false;
let invokeKey = null;
let sentHeaders = null;
window.fetch = (url, init) => {{
  if (String(url).startsWith('ipc:')) {{
    posted.push(String(url));
    sentHeaders = new Headers(init.headers);
    invokeKey = invokeKey || sentHeaders.get('Kestrav-Invoke-Key');
    if (blockRequestForm) return Promise.reject(new TypeError('blocked by the page'));
  }}
  return realFetch(url, init);
}};
// A message-form request made by hand, as the bridge makes one when the request form works.
const sendMessageForm = (cmd, payload) => new Promise((resolve, reject) => {{
  window.ipc.postMessage(JSON.stringify({{
    cmd, callback: internals.transformCallback(resolve, true),
    error: internals.transformCallback(reject, true), payload,
    options: {{headers: {{}}, customProtocolIpcBlocked: false}}, __KESTRAV_INVOKE_KEY__: invokeKey}}));
}});
const warnings = [];
const realWarn = console.warn;
console.warn = (...args) => {{ warnings.push(String(args[0])); realWarn(...args); }};
"""

GLOBALS_PAGE = """<!doctype html>
<script>""" + BRIDGE_JS + """
(async () => {{
  const r = {{}};
  r.isKestrav = window.isKestrav;
  window.isKestrav = false;
  window.__KESTRAV_INTERNALS__ = null;
  internals.invoke = null;
  internals.plugins.path = null;
  r.kept = window.isKestrav === true && window.__KESTRAV_INTERNALS__ === internals
      && typeof internals.invoke === 'function' && internals.plugins.path.sep === '/';
  r.strictThrows = (() => {{
    'use strict';
    try {{ internals.runCallback = null; return false; }} catch (e) {{ return e instanceof TypeError; }}
  }})();
  const redefinable = [];
  for (const [owner, name] of [[window, 'isKestrav'], [window, '__KESTRAV_INTERNALS__'],
      [window, 'ipc'], [window, '__KESTRAV_EVENT_PLUGIN_INTERNALS__'],
      [internals, 'invoke'], [internals, 'postMessage'], [internals, 'ipc'],
      [internals, 'metadata'], [internals, '__KESTRAV_PATTERN__'], [internals, 'callbacks']]) {{
    try {{ Object.defineProperty(owner, name, {{value: 1}}); redefinable.push(name); }} catch (e) {{}}
  }}
  r.redefinable = redefinable;
  r.enumerable = Object.keys(window).filter((k) => /kestrav|^ipc$/i.test(k));
  r.members = Object.keys(internals);
  r.labels = [internals.metadata.currentWindow.label, internals.metadata.currentWebview.label];
  r.asset = internals.convertFileSrc('a b/c.png');
  r.pattern = [internals.__KESTRAV_PATTERN__.pattern, Object.isFrozen(internals.__KESTRAV_PATTERN__)];

  r.title = await outcome(internals.invoke('plugin:window|title'));
  r.keyHidden = invokeKey.length === 20 && !internals.postMessage.toString().includes(invokeKey);
  r.hello = await outcome(internals.invoke('hello'));
  // The caller's own headers travel along; the bridge's four win over them.
  r.ownHeaders = await outcome(internals.invoke('hello', {{}},
      {{headers: {{'X-Own': 'yes', 'Kestrav-Callback': 'mine'}}}}));
  r.sentOwn = [sentHeaders.get('X-Own'), /^[0-9]+$/.test(sentHeaders.get('Kestrav-Callback'))];
  r.requestForm = posted.slice();

  blockRequestForm = true;
  r.fallbackHello = await outcome(internals.invoke('hello'));
  r.fallbackTitle = await outcome(internals.invoke('plugin:window|title', {{}}));
  r.postedAfterBlocking = posted.length - r.requestForm.length;
  r.warnings = warnings;

  // The slowest text to parse under the size bound, a flat list of empty arrays, then a short
  // request: the short one is answered first when the long one is parsed off the main thread.
  const settled = [];
  const head = '{{"cmd":"plugin:window|title","callback":'
      + internals.transformCallback(() => {{}}, true) + ',"error":';
  const tail = ',"options":null,"__KESTRAV_INVOKE_KEY__":"' + invokeKey + '"}}';
  const worst = '[' + '[],'.repeat(Math.floor((16 * 1024 * 1024 - 200) / 3)) + '[]]';
  const longDone = new Promise((resolve) => {{
    const error = internals.transformCallback((e) => {{ settled.push('long'); resolve(e); }}, true);
    window.ipc.postMessage(head + error + ',"payload":' + worst + tail);
  }});
  const shortDone = outcome(sendMessageForm('hello', {{}})).then((o) => {{
    settled.push('short');
    return o;
  }});
  r.afterLong = [await longDone, await shortDone, settled];

  // The top frame's sender shows no secret, and a page that replaces the engine's handler
  // catches nothing the sender posts.
  let caught = null;
  try {{ window.webkit.messageHandlers.ipc.postMessage = (s) => {{ caught = s; }}; }} catch (e) {{}}
  window.ipc.postMessage('{{}}');
  r.secretHidden = [/[0-9a-f]{{32}}/.test(window.ipc.postMessage.toString()), caught];
  report(r);
}})();
</script>"""


def case_bridge(args, home):
    """The product's context: globals, refusals over both forms, the fallback."""
    server = Server({"/": GLOBALS_PAGE})
    program = Program([args.host, server.origin + "/"], home)
    try:
        window = find_window(program)
        r = server.next_report("the bridge")
        check(r["isKestrav"] is True, "window.isKestrav is not true")
        check(r["kept"], "a page global or read-only member changed on assignment")
        check(r["strictThrows"], "assignment in strict mode did not throw")
        check(r["redefinable"] == [], f"redefinable: {r['redefinable']}")
        check(r["enumerable"] == [], f"enumerable page globals: {r['enumerable']}")
        check(r["members"] == ["plugins"], f"enumerable bridge members: {r['members']}")
        check(r["labels"] == ["main", "main"], f"metadata labels {r['labels']}")
        check(r["asset"] == "asset://localhost/a%20b%2Fc.png", f"convertFileSrc gave {r['asset']}")
        check(r["pattern"] == ["brownfield", True], f"pattern {r['pattern']}")
        check(r["keyHidden"], "postMessage's source text shows the invoke key")

        refusal = ANSWERS["refused_title"]
        not_found = ANSWERS["hello_not_found"]
        check(r["title"] == {"error": refusal}, f"plugin:window|title gave {r['title']}")
        check(r["hello"] == {"error": not_found}, f"hello gave {r['hello']}")
        check(r["ownHeaders"] == {"error": not_found},
              f"hello with the caller's headers gave {r['ownHeaders']}")
        check(r["sentOwn"] == ["yes", True], f"caller's headers as sent: {r['sentOwn']}")
        check(r["requestForm"] == ["ipc://localhost/plugin%3Awindow%7Ctitle",
                                   "ipc://localhost/hello", "ipc://localhost/hello"],
              f"request-form addresses {r['requestForm']}")

        check(r["fallbackHello"] == {"error": not_found},
              f"hello after the request form failed gave {r['fallbackHello']}")
        check(r["fallbackTitle"] == {"error": refusal},
              f"plugin:window|title after the fallback gave {r['fallbackTitle']}")
        check(r["postedAfterBlocking"] == 1,
              f"{r['postedAfterBlocking']} request-form sends after the first failure, expected 1")
        fallback = "IPC custom protocol failed, Kestrav will now use the postMessage interface instead"
        check(r["warnings"] == [fallback], f"console warnings {r['warnings']}")
        check(r["afterLong"] == [refusal, {"error": not_found}, ["short", "long"]],
              f"a 16 MiB message and a short one after it: {r['afterLong']}")

        check(r["secretHidden"] == [False, None], f"the sender's secret: {r['secretHidden']}")

        close_window(args.close_tool, window)
        expect_clean_exit(program)
    finally:
        program.kill()
        server.close()


EVENTS_PAGE = """<!doctype html>
<script>""" + BRIDGE_JS + """
const listen = (event, target, handler) => internals.invoke('plugin:event|listen',
    {{event, target, handler: internals.transformCallback(handler)}});
const unlisten = (event, eventId) => {{
  window.__KESTRAV_EVENT_PLUGIN_INTERNALS__.unregisterListener(event, eventId);
  return internals.invoke('plugin:event|unlisten', {{event, eventId}});
}};

(async () => {{
  const r = {{}};
  r.badName = await outcome(internals.invoke('plugin:event|emit', {{event: 'a.b'}}));
  r.small = await outcome(internals.invoke('large_result', {{size: 10}}));
  const before = posted.length;
  const big = await sendMessageForm('large_result', {{size: 20000}});
  r.bigLength = big.data.length;
  r.fetchedAfterBig = posted.slice(before);
  const small = await sendMessageForm('large_result', {{size: 100}});
  r.smallLength = small.data.length;
  r.fetchedAfterSmall = posted.length - before - r.fetchedAfterBig.length;

  r.resizeId = await listen('kestrav://resize', {{kind: 'Window', label: 'main'}},
      (event) => report({{resized: event.payload, event: event.event, id: event.id}}));
  let claim = await listen('kestrav://close-requested', {{kind: 'WebviewWindow', label: 'main'}},
      async () => {{
        await unlisten('kestrav://close-requested', claim);
        await listen('kestrav://close-requested', {{kind: 'Any'}}, () => {{}});
        report({{closeHeard: true}});
      }});
  report(r);
}})();
</script>"""


def case_events(args, home):
    """A context that grants the event family: listeners, window events, close requests."""
    server = Server({"/": EVENTS_PAGE})
    program = Program([args.bridge_host, server.origin + "/"], home)
    try:
        window = find_window(program)
        r = server.next_report("its listeners")
        check(r["badName"] == {"error": f"invalid args `event` for command `emit`: {NAME_REASON}"},
              f"emit with a.b gave {r['badName']}")
        check(r["small"] == {"ok": {"data": "x" * 10}}, f"large_result 10 gave {r['small']}")
        check(r["bigLength"] == 20000, f"large result of {r['bigLength']} characters")
        fetch = "ipc://localhost/plugin%3A__KESTRAV_CHANNEL__%7Cfetch"
        check(r["fetchedAfterBig"] == [fetch],
              f"the large result travelled through {r['fetchedAfterBig']}")
        check(r["smallLength"] == 100 and r["fetchedAfterSmall"] == 0,
              "a small message-form result did not arrive directly")
        check(r["resizeId"] == 0, f"first listener id {r['resizeId']}")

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


FRAMES_PAGE = """<!doctype html><body>
<script>""" + BRIDGE_JS + """
(async () => {{
  await internals.invoke('plugin:event|listen', {{event: 'probe', target: {{kind: 'Any'}},
      handler: internals.transformCallback((event) => report({{heard: event.payload}}))}});
  window.addEventListener('message', (message) => {{
    if (message.data === 'posted') {{
      internals.invoke('plugin:event|emit', {{event: 'probe', payload: 'from-top'}});
    }}
  }});
  const frame = document.createElement('iframe');
  frame.src = 'http://localhost:{port}/frame';
  document.body.appendChild(frame);
}})();
</script>"""

# A cross-origin frame that posts a granted command on the host-message channel directly, with
# the invoke key it caught from the request form.
FRAME_PAGE = """<!doctype html>
<script>""" + BRIDGE_JS + """
(async () => {{
  await outcome(internals.invoke('hello'));
  window.webkit.messageHandlers.ipc.postMessage(JSON.stringify({{cmd: 'plugin:event|emit',
      callback: 1, error: 2, payload: {{event: 'probe', payload: 'from-frame'}}, options: null,
      __KESTRAV_INVOKE_KEY__: invokeKey}}));
  report({{posted: true, key: invokeKey !== null}});
  parent.postMessage('posted', '*');
}})();
</script>"""


def case_frames(args, home):
    """A cross-origin frame's host message is never taken for the top document's."""
    server = Server({"/": FRAMES_PAGE, "/frame": FRAME_PAGE})
    program = Program([args.bridge_host, server.origin + "/"], home)
    try:
        window = find_window(program)
        reports = []
        while {"heard": "from-top"} not in reports:
            reports.append(server.next_report("the top page's own emit"))
        check({"posted": True, "key": True} in reports, f"the frame did not post: {reports}")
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


# Forty of the slowest texts to parse under the size bound, posted as fast as the page can, with
# short requests meanwhile; then hundreds of replies and large request-form bodies are left
# queued and the page says so, and the window is closed at once.
FLOOD_PAGE = """<!doctype html>
<script>""" + BRIDGE_JS + """
(async () => {{
  await outcome(internals.invoke('hello'));
  const head = '{{"cmd":"plugin:window|title","callback":'
      + internals.transformCallback(() => {{}}, true) + ',"error":';
  const tail = ',"options":null,"__KESTRAV_INVOKE_KEY__":"' + invokeKey + '"}}';
  const worst = '[' + '[],'.repeat(Math.floor((16 * 1024 * 1024 - 200) / 3)) + '[]]';
  const answers = [];
  const flooded = Promise.all(Array.from({{length: 40}}, () => new Promise((resolve) => {{
    const error = internals.transformCallback((e) => {{ answers.push(String(e)); resolve(); }}, true);
    window.ipc.postMessage(head + error + ',"payload":' + worst + tail);
  }})));
  const waits = [];
  for (let i = 0; i < 20; i++) {{
    const start = performance.now();
    await outcome(sendMessageForm('hello', {{}}));
    waits.push(performance.now() - start);
  }}
  await flooded;
  const counts = {{}};
  for (const answer of answers) counts[answer] = (counts[answer] || 0) + 1;
  report({{counts, waits}});
  await new Promise((resolve) => setTimeout(resolve, 100));
  const large = Array.from({{length: 200000}}, () => []);
  for (let i = 0; i < 4; i++) {{
    internals.invoke('hello', large);
    window.ipc.postMessage(head + '2,"payload":' + worst + tail);
  }}
  for (let i = 0; i < 500; i++) sendMessageForm('hello', {{}});
  report({{queued: true}});
}})();
</script>"""


def case_flood(args, home):
    """Forty 16 MiB texts: those past the bound are refused at once, the rest answered, short
    requests answered meanwhile; closing the window with texts and replies queued ends the
    process cleanly."""
    server = Server({"/": FLOOD_PAGE})
    program = Program([args.host, server.origin + "/"], home)
    try:
        window = find_window(program)
        r = server.next_report("the flood's answers", timeout=300)
        refusal = "IPC text refused: too many large texts from this page are waiting to be parsed"
        counts = r["counts"]
        check(set(counts) == {refusal, ANSWERS["refused_title"]} and sum(counts.values()) == 40,
              f"answers to the flood: {counts}")
        check(len(r["waits"]) == 20, f"short requests answered: {len(r['waits'])}")
        check(server.next_report("what it left queued", timeout=60) == {"queued": True},
              "unexpected report")
        close_window(args.close_tool, window)
        expect_clean_exit(program)
    finally:
        program.kill()
        server.close()


# Only the end of the flood: large texts and replies queued when the window closes. Short enough
# for the sanitizer build.
QUEUED_PAGE = """<!doctype html>
<script>""" + BRIDGE_JS + """
(async () => {{
  await outcome(internals.invoke('hello'));
  const head = '{{"cmd":"plugin:window|title","callback":1,"error":2,"payload":';
  const tail = ',"options":null,"__KESTRAV_INVOKE_KEY__":"' + invokeKey + '"}}';
  const worst = '[' + '[],'.repeat(Math.floor((16 * 1024 * 1024 - 200) / 3)) + '[]]';
  const large = Array.from({{length: 200000}}, () => []);
  for (let i = 0; i < 4; i++) {{
    internals.invoke('hello', large);
    window.ipc.postMessage(head + worst + tail);
  }}
  for (let i = 0; i < 500; i++) sendMessageForm('hello', {{}});
  report({{queued: true}});
}})();
</script>"""


def case_close_queued(args, home):
    """Closing the window while large texts and replies are queued ends the process cleanly."""
    server = Server({"/": QUEUED_PAGE})
    program = Program([args.host, server.origin + "/"], home)
    try:
        window = find_window(program)
        check(server.next_report("what it left queued", timeout=120) == {"queued": True},
              "unexpected report")
        close_window(args.close_tool, window)
        expect_clean_exit(program)
    finally:
        program.kill()
        server.close()


CASES = {"bridge": case_bridge, "events": case_events, "frames": case_frames, "flood": case_flood,
         "close-queued": case_close_queued}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--case", choices=CASES, required=True)
    parser.add_argument("--host", required=True)
    parser.add_argument("--bridge-host", required=True)
    parser.add_argument("--close-tool", required=True)
    return run_case(CASES, parser.parse_args())


if __name__ == "__main__":
    sys.exit(main())
