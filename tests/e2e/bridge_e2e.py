#!/usr/bin/env python3
"""End-to-end cases for the page bridge in the real engine: the page globals, invoke over both
forms with the shell's refusals, the fallback from the request form to the message form, large
results through the channel-fetch path, and the event channel with the window's own events.
The pages and the reports expected of them are shared with the Windows product's run in
Chromium (tests/testkit/bridge_pages.py).

Each case starts an X server of its own (Xvfb). Exit status 0 when the case passes.
"""

import json
import subprocess
import sys
import time

from testkit.bridge_pages import (ANSWERS, BRIDGE_JS, CLOSE_HEARD, EVENTS_PAGE, FRAME_PAGE,
                                  FRAMES_PAGE, GLOBALS_PAGE, LINUX, QUIET, STRICT_PAGE,
                                  WORKER_PAGE, WORKERS, check_events, check_frame_reports,
                                  check_globals, check_strict, check_worker)
from testkit.case import closed_cleanly, shown
from testkit.checks import check, quiet_until, wait_for
from testkit.program import case_main
from testkit.x11 import client_size, close_window, window_exists


def page_case(args, home, host, pages, judge):
    """`host` showing the server's "/" of `pages`; `judge(server)` reads and checks its reports,
    then the window is closed and the program must end cleanly."""
    with (shown(host, home, pages) as (server, program),
          closed_cleanly(args.close_tool, program)):
        judge(server)


def product_page(args, home, page, judge):
    """The product's context showing `page`, as page_case."""
    page_case(args, home, args.host, {"/": page}, judge)


def case_bridge(args, home):
    """The product's context: globals, refusals over both forms, the fallback."""
    product_page(args, home, GLOBALS_PAGE,
                 lambda server: check_globals(server.next_report("the bridge"), LINUX))


def case_strict(args, home):
    """A page whose policy keeps the request form out falls back to host messages at once."""
    product_page(args, home, STRICT_PAGE, lambda server: check_strict(
        server.next_report("its requests under the policy"), LINUX))


def case_events(args, home):
    """A context that grants the event family: listeners, window events, close requests."""
    with (shown(args.bridge_host, home, {"/": EVENTS_PAGE}) as (server, program),
          closed_cleanly(args.close_tool, program) as window):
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
        # The listener reports after two trips through the host, which chose to keep the window
        # or not when the request came.
        others = quiet_until(server.next_report, CLOSE_HEARD, "the close request")
        check(all("resized" in r for r in others), f"unexpected reports {others}")
        check(program.running() and window_exists(window),
              "the window closed although a WebviewWindow listener claimed the request")

        # Now only an Any listener is left: the window closes as usual.


def case_frames(args, home):
    """A cross-origin frame's host message is never taken for the top document's."""
    frames_page = FRAMES_PAGE.replace("{frame_origin}", "http://localhost:{port}")

    def judge(server):
        check_frame_reports(quiet_until(server.next_report, QUIET, "the top page's own emit"))

    page_case(args, home, args.bridge_host, {"/": frames_page, "/frame": FRAME_PAGE}, judge)


# Large texts, request-form bodies and hundreds of replies left queued, once the invoke key is
# known; the page says so, and the window is closed at once.
QUEUE_JS = """
function leaveQueued() {{
  const text = '{{"cmd":"plugin:window|title","callback":1,"error":2,"payload":' + worstText()
      + ',"options":null,"__KESTRAV_INVOKE_KEY__":"' + invokeKey + '"}}';
  const large = Array.from({{length: 200000}}, () => []);
  for (let i = 0; i < 4; i++) {{
    internals.invoke('hello', large);
    window.ipc.postMessage(text);
  }}
  for (let i = 0; i < 500; i++) sendMessageForm('hello', {{}});
  report({{queued: true}});
}}
"""

# Forty of the slowest texts to parse under the size bound, posted as fast as the page can, with
# short requests meanwhile; then what QUEUE_JS leaves queued.
FLOOD_PAGE = """<!doctype html>
<script>""" + BRIDGE_JS + QUEUE_JS + """
(async () => {{
  await outcome(internals.invoke('hello'));
  const head = '{{"cmd":"plugin:window|title","callback":'
      + internals.transformCallback(() => {{}}, true) + ',"error":';
  const tail = ',"options":null,"__KESTRAV_INVOKE_KEY__":"' + invokeKey + '"}}';
  const worst = worstText();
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
  leaveQueued();
}})();
</script>"""


def case_flood(args, home):
    """Forty 16 MiB texts: those past the bound are refused at once, the rest answered, short
    requests answered meanwhile; closing the window with texts and replies queued ends the
    process cleanly."""
    def judge(server):
        r = server.next_report("the flood's answers", timeout=300)
        refusal = "IPC text refused: too many large texts from this page are waiting to be parsed"
        counts = r["counts"]
        check(set(counts) == {refusal, ANSWERS["refused_title"]} and sum(counts.values()) == 40,
              f"answers to the flood: {counts}")
        check(len(r["waits"]) == 20, f"short requests answered: {len(r['waits'])}")
        check(server.next_report("what it left queued", timeout=60) == {"queued": True},
              "unexpected report")

    product_page(args, home, FLOOD_PAGE, judge)


# Only the end of the flood: large texts and replies queued when the window closes. Short enough
# for the sanitizer build.
QUEUED_PAGE = """<!doctype html>
<script>""" + BRIDGE_JS + QUEUE_JS + """
(async () => {{
  await outcome(internals.invoke('hello'));
  leaveQueued();
}})();
</script>"""


def case_close_queued(args, home):
    """Closing the window while large texts and replies are queued ends the process cleanly."""
    product_page(args, home, QUEUED_PAGE, lambda server: check(
        server.next_report("what it left queued", timeout=120) == {"queued": True},
        "unexpected report"))


# Texts over the size bound by host message, posted while two of the slowest texts under it fill
# what a page may have waiting: one over it in UTF-16 code units, of which only the head crosses
# from the page, and three over it only in UTF-8 bytes. Then request bodies at the bounds and over
# them.
OVERSIZED_PAGE = """<!doctype html>
<script>""" + BRIDGE_JS + """
(async () => {{
  await outcome(internals.invoke('hello'));
  const post = (payload) => new Promise((resolve) => {{
    const error = internals.transformCallback((e) => resolve(String(e)), true);
    window.ipc.postMessage('{{"cmd":"plugin:window|title","callback":1,"error":' + error
        + ',"payload":' + payload + ',"options":null,"__KESTRAV_INVOKE_KEY__":"' + invokeKey
        + '"}}');
  }});
  const worst = worstText();
  const answers = [post(worst), post(worst), post('"' + 'x'.repeat(17 * 1024 * 1024) + '"')];
  for (let i = 0; i < 3; i++) answers.push(post('"' + '\\u20ac'.repeat(6 * 1024 * 1024) + '"'));
  // The two slow texts hold the page's whole waiting room until they are answered: on a busy
  // machine that outlasts the raw bodies below, and a JSON body sent meanwhile is refused for
  // the room, rightly. The bodies' own bounds are what the rest checks.
  const answered = await Promise.all(answers);
  // Raw bytes for a refused command, at the bound and one byte over it; JSON for it, valid and
  // long, nested too deep, and over its bound.
  const bytes = new Uint8Array(64 * 1024 * 1024 + 1);
  const raw = 'application/octet-stream';
  const json = 'application/json';
  const sent = [[bytes.subarray(0, bytes.length - 1), raw], [bytes, raw], [worst, json],
      ['['.repeat(200) + ' '.repeat(1024 * 1024), json], [' '.repeat(16 * 1024 * 1024 + 1), json]];
  const bodies = [];
  for (const [body, type] of sent) {{
    const response = await realFetch('ipc://localhost/plugin%3Awindow%7Ctitle', {{method: 'POST',
        body, headers: {{'Content-Type': type, 'Kestrav-Callback': '1',
                         'Kestrav-Error': '2', 'Kestrav-Invoke-Key': invokeKey}}}});
    bodies.push([response.status, await response.text()]);
  }}
  report({{answers: answered, bodies}});
}})();
</script>"""


def case_oversized(args, home):
    """Texts over the bound are refused as too large and hold no room meant for waiting ones;
    while the two slow texts hold the page's whole waiting room, a long text is refused for the
    room without being read, so before its size in bytes is known; a refused request's body is
    answered by its size, then its JSON, first."""
    def judge(server):
        report = server.next_report("the answers", timeout=60)
        answers = report["answers"]
        too_large = "IPC message is larger than 16777216 bytes"
        no_room = "IPC text refused: too many large texts from this page are waiting to be parsed"
        check(answers == [ANSWERS["refused_title"]] * 2 + [too_large] + [no_room] * 3,
              f"answers: {[a[:80] for a in answers]}")
        refused = [200, json.dumps(ANSWERS["refused_title"])]
        bodies = [refused, [500, "request body is larger than 67108864 bytes"], refused,
                  [500, "nesting deeper than 128 levels at line 1, column 129"],
                  [500, "request body is larger than 16777216 bytes"]]
        check(report["bodies"] == bodies, f"request bodies: {report['bodies']}")

    product_page(args, home, OVERSIZED_PAGE, judge)


# A page of 127.0.0.1, to which the event family is granted, starts a navigation to the same
# server under the name localhost, which is not granted. The load is held until the page has had
# ten answers meanwhile, and then ends without a new document. All along the page keeps asking for
# a granted command over host messages, says so to the host after each answer ("whence"), and
# pings until a ping is answered 205: each request comes from the page shown, not from the address
# being loaded.
NAVIGATING_PAGE = """<!doctype html>
<script>""" + BRIDGE_JS + """
(async () => {{
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const emit = () => outcome(sendMessageForm('plugin:event|emit', {{event: 'probe'}}));
  await outcome(internals.invoke('hello'));  // catches the invoke key
  const before = await emit();
  await report({{before}});
  await pause(300);  // the test holds the server's pages meanwhile
  location.href = 'http://localhost:{port}/held';
  const during = [];
  for (;;) {{
    const answer = await emit();
    during.push([Date.now(), answer]);
    await outcome(sendMessageForm('whence', {{tag: 'answered'}}));
    // A ping made while the load is held may wait for it.
    const ping = await Promise.race([
        realFetch('{origin}/ping', {{method: 'POST'}}).catch(() => null), pause(50)]);
    if (ping?.status === 205) break;
  }}
  // Reports sent while the navigation is held may be cancelled with it.
  for (;;) {{
    try {{ await report({{during}}); break; }} catch (e) {{ await pause(200); }}
  }}
}})();
</script>"""


def case_sender_address(args, home):
    """Host messages sent while a navigation is under way come from the document shown."""
    pages = {"/": NAVIGATING_PAGE, "/held": None}
    with (shown(args.bridge_host, home, pages) as (server, program),
          closed_cleanly(args.close_tool, program)):
        granted = {"ok": None}
        first = server.next_report("its first emit")
        check(first == {"before": granted},
              f"the page's own emit before any navigation: {first}")
        server.release_pages.clear()
        wait_for("the navigation's request", lambda: "/held" in server.requested)
        held_from = time.time() * 1000
        while not program.lines.empty():
            program.lines.get()
        # One answer may be from before the hold: eleven lines, ten answers while held.
        answered = f'whence "answered" {server.origin}/'
        for _ in range(11):
            program.wait_line(answered)
        held_until = time.time() * 1000
        server.ping_status = 205
        server.release_pages.set()
        during = server.next_report("what it was answered during the navigation")["during"]
        while_held = [answer for at, answer in during if held_from < at < held_until]
        check(len(while_held) >= 10, f"only {len(while_held)} answers while the load was held")
        check(all(answer == granted for _, answer in during),
              f"answers during the navigation: {[a for _, a in during if a != granted][:3]}")


# Host messages long enough to cross in pieces, made of surrogate pairs: with and without a
# leading character, one of the two has a pair at every place a piece could end.
PIECES_PAGE = """<!doctype html>
<script>""" + BRIDGE_JS + """
(async () => {{
  await outcome(internals.invoke('hello'));  // catches the invoke key
  const pairs = '\\u{{1F600}}'.repeat(1536 * 1024);
  const texts = {{pairs, shifted: 'a' + pairs, mixed: 'x\\u20ac\\u{{10348}}'.repeat(700 * 1024)}};
  const r = {{}};
  for (const [name, text] of Object.entries(texts)) {{
    const answer = await outcome(sendMessageForm('echo', text));
    r[name] = answer.ok === text ? 'same'
        : answer.error?.slice(0, 200) ?? `${{answer.ok.length}} code units`;
  }}
  report(r);
}})();
</script>"""


def case_pieces(args, home):
    """Long host messages arrive exactly as they were sent."""
    def judge(server):
        answers = server.next_report("the echoes", timeout=60)
        check(answers == {"pairs": "same", "shifted": "same", "mixed": "same"},
              f"echoes: {answers}")

    page_case(args, home, args.bridge_host, {"/": PIECES_PAGE}, judge)


# A page of 127.0.0.1 posts host messages without pause while it navigates to another site, and
# goes on until its document is gone; the page it goes to posts one of its own. Each is credited to
# an address the host prints.
CROSS_SITE_PAGE = """<!doctype html>
<script>""" + BRIDGE_JS + """
(async () => {{
  await outcome(internals.invoke('hello'));  // catches the invoke key
  setTimeout(() => {{ location.href = 'http://localhost:{port}/next'; }}, 20);
  const start = Date.now();
  while (Date.now() - start < 10000) {{
    for (let i = 0; i < 20; i++) sendMessageForm('whence', {{tag: 'old'}}).catch(() => {{}});
    await new Promise((resolve) => setTimeout(resolve, 0));
  }}
}})();
</script>"""

# Once its own message is answered it posts "quiet": the old document's messages all came before
# that document went away, and so before this one.
NEXT_PAGE = """<!doctype html>
<script>
window.__KESTRAV_INTERNALS__.invoke('whence', {{tag: 'new'}})
    .then(() => window.__KESTRAV_INTERNALS__.invoke('whence', {{tag: 'quiet'}}));
</script>"""


def case_cross_site(args, home):
    """No host message of a document left for another site is credited to the new one."""
    pages = {"/": CROSS_SITE_PAGE, "/next": NEXT_PAGE}
    with (shown(args.bridge_host, home, pages) as (server, program),
          closed_cleanly(args.close_tool, program)):
        new = f"http://localhost:{server.port}/"
        seen = quiet_until(program.next_line, f'whence "quiet" {new}', "the new page's marker")
        check(f'whence "new" {new}' in seen, f"the new page's own message: {seen[-5:]}")
        credited = [line.removeprefix('whence "old" ') for line in seen
                    if line.startswith('whence "old" ')]
        check(credited, f"the old page posted nothing: {seen[:5]}")
        wrong = [address for address in credited if address != server.origin + "/"]
        check(not wrong, f"{len(wrong)} of {len(credited)} old messages credited to {set(wrong)}")


# Page A listens for an event, asks for an answer that comes later, and goes to B, which goes
# back. The page shown after Back, a restored document or a new one, must hear what is emitted then,
# and a request in flight in it must settle.
HISTORY_PAGE = """<!doctype html>
<script>""" + BRIDGE_JS + """
const listen = (event, handler) => internals.invoke('plugin:event|listen',
    {{event, target: {{kind: 'Any'}}, handler: internals.transformCallback(handler)}});
const late = (ms) => outcome(internals.invoke('answer_later', {{ms}}))
    .then((answer) => report({{late: answer}}));
window.addEventListener('pageshow', async (event) => {{
  if (sessionStorage.getItem('left') === null) {{
    sessionStorage.setItem('left', '1');
    await listen('probe', (heard) => report({{heard: heard.payload}}));
    late(1500);
    setTimeout(() => {{ location.href = '/b'; }}, 100);
    return;
  }}
  if (!event.persisted) {{
    await listen('probe', (heard) => report({{heard: heard.payload}}));
    late(500);
  }}
  await report({{back: true, restored: event.persisted}});
  await outcome(internals.invoke('plugin:event|emit', {{event: 'probe', payload: 'after-back'}}));
}});
</script>"""

LEAVING_PAGE = """<!doctype html>
<script>addEventListener('load', () => setTimeout(() => history.back(), 300));</script>"""


def case_history_back(args, home):
    """After Back the page shown hears events and its request in flight settles."""
    def judge(server):
        back = server.next_report("the page shown after Back")
        check(back.get("back") is True, f"unexpected report {back}")
        seen = [server.next_report(f"what the page heard after Back ({back})", timeout=10)
                for _ in range(2)]
        check({"heard": "after-back"} in seen, f"the emitted event did not arrive: {seen}")
        check({"late": {"ok": "late"}} in seen, f"the request in flight did not settle: {seen}")

    page_case(args, home, args.bridge_host, {"/": HISTORY_PAGE, "/b": LEAVING_PAGE}, judge)


def case_worker(args, home, worker):
    """The test context's page under a service worker of its origin: every path of the bridge
    answers as without it."""
    script = worker.replace("_", "-") + ".js"
    pages = {"/": WORKER_PAGE.replace("{worker}", script), "/" + script: WORKERS[worker].encode()}
    page_case(args, home, args.bridge_host, pages, lambda server: check_worker(
        server.next_report("the bridge under the worker"), LINUX, worker))


CASES = {"bridge": case_bridge, "strict": case_strict, "events": case_events,
         "frames": case_frames, "flood": case_flood, "close-queued": case_close_queued,
         "oversized": case_oversized, "sender-address": case_sender_address,
         "history-back": case_history_back, "cross-site": case_cross_site, "pieces": case_pieces,
         **{"worker-" + name.replace("_", "-"): lambda args, home, name=name: case_worker(
             args, home, name) for name in WORKERS}}


if __name__ == "__main__":
    sys.exit(case_main(CASES, ["bridge-host"]))
