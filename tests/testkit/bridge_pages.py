"""The page-bridge suite's pages and what each must report, shared by the Linux shell in
WebKitGTK (tests/e2e/bridge_e2e.py) and the Windows product in Chromium (tests/wine/webview/
chromium_bridge.py). Pages are str.format() texts: {origin} and {port} are filled in, braces are
doubled. The expected answers come from tests/data/bridge_answers.json, the table the scripted
Windows checks use as well.
"""

import json
import os

from testkit.checks import check
from testkit.server import REPORT_JS

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data",
                       "bridge_answers.json")) as answers_file:
    ANSWERS = json.load(answers_file)

NAME_REASON = "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."
FALLBACK_WARNING = ("IPC custom protocol failed, Kestrav will now use the postMessage interface "
                    "instead")
# A policy like the hosted application's: the request form's http address is not allowed.
STRICT_POLICY = "connect-src 'self' https: wss: ws:"


class Platform:
    """Where the two shells differ in what a page sees."""

    def __init__(self, name, ipc, asset, separator, engine_channel_in_reach):
        self.name = name
        self.ipc = ipc  # the request form's address of a command key
        self.asset = asset
        self.separator = separator
        # Whether page scripts can reach the engine's host-message channel themselves: WebKitGTK's
        # is kept in the shell's own script world.
        self.engine_channel_in_reach = engine_channel_in_reach


LINUX = Platform("linux", "ipc://localhost/", "asset://localhost/", "/", False)
WINDOWS = Platform("windows", "http://ipc.localhost/", "http://asset.localhost/", "\\", True)

# Shared page helpers.
BRIDGE_JS = REPORT_JS + """
const internals = window.__KESTRAV_INTERNALS__;
const outcome = (promise) => promise.then((ok) => ({{ok}}), (error) => ({{error: String(error)}}));
// The request form's addresses on either platform: ipc://localhost/... or http(s)://ipc.localhost/...
const isRequestForm = (url) => /^(ipc:|https?:\\/\\/ipc\\.localhost\\/)/.test(String(url));
// Every request-form address the bridge posts to, in order.
const posted = [];
const realFetch = window.fetch;
let blockRequestForm = false;
let invokeKey = null;
let sentHeaders = null;
window.fetch = (url, init) => {{
  if (isRequestForm(url)) {{
    posted.push(String(url));
    sentHeaders = new Headers(init.headers);
    invokeKey = invokeKey || sentHeaders.get('Kestrav-Invoke-Key');
    if (blockRequestForm) return Promise.reject(new TypeError('blocked by the page'));
  }}
  return realFetch(url, init);
}};
// The engine's own host-message channel, as a page could reach it without the bridge.
const hostChannel = () => window.webkit?.messageHandlers?.ipc ?? window.chrome?.webview;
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
// The slowest text to parse under the size bound: 16 MiB of empty arrays.
const worstText = () => '[' + '[],'.repeat(Math.floor((16 * 1024 * 1024 - 200) / 3)) + '[]]';
const globalsPresent = () => window.isKestrav === true
    && typeof window.__KESTRAV_INTERNALS__.invoke === 'function' && typeof window.ipc === 'object';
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
  r.separator = internals.plugins.path.sep;
  r.kept = window.isKestrav === true && window.__KESTRAV_INTERNALS__ === internals
      && typeof internals.invoke === 'function' && typeof internals.plugins.path.sep === 'string';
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
  r.listen = await outcome(internals.invoke('plugin:event|listen',
      {{event: 'probe', target: {{kind: 'Any'}}, handler: internals.transformCallback(() => {{}})}}));
  r.emit = await outcome(internals.invoke('plugin:event|emit', {{event: 'probe'}}));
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
  const worst = worstText();
  const longDone = new Promise((resolve) => {{
    const error = internals.transformCallback((e) => {{ settled.push('long'); resolve(e); }}, true);
    window.ipc.postMessage(head + error + ',"payload":' + worst + tail);
  }});
  const shortDone = outcome(sendMessageForm('hello', {{}})).then((o) => {{
    settled.push('short');
    return o;
  }});
  r.afterLong = [await longDone, await shortDone, settled];

  // The bridge's sender shows nothing of its channel. A page that replaces the engine's
  // host-message function, where it can reach it, or the functions every call and every options
  // object go through, catches nothing the sender posts.
  let caught = null;
  r.engineChannel = hostChannel() !== undefined;
  try {{ hostChannel().postMessage = (s) => {{ caught = s; }}; }} catch (e) {{}}
  const realCall = Function.prototype.call;
  Function.prototype.call = function (...args) {{
    if (typeof args[1] === 'object' && args[1] !== null) caught = args[1];
    return Reflect.apply(realCall, this, args);
  }};
  for (const member of ['bubbles', 'cancelable', 'composed']) {{
    Object.defineProperty(Object.prototype, member, {{configurable: true,
        get() {{ if (typeof this.detail === 'string') caught = this.detail; return undefined; }}}});
  }}
  window.ipc.postMessage('{{}}');
  Function.prototype.call = realCall;
  for (const member of ['bubbles', 'cancelable', 'composed']) delete Object.prototype[member];
  r.senderHidden = [/[0-9a-f]{{32}}/.test(window.ipc.postMessage.toString()), caught];
  report(r);
}})();
</script>"""


def check_globals(r, platform):
    """The product's context: globals, refusals over both forms, the fallback."""
    check(r["isKestrav"] is True, "window.isKestrav is not true")
    check(r["kept"], "a page global or read-only member changed on assignment")
    check(r["separator"] == platform.separator, f"path separator {r['separator']!r}")
    check(r["strictThrows"], "assignment in strict mode did not throw")
    check(r["redefinable"] == [], f"redefinable: {r['redefinable']}")
    check(r["enumerable"] == [], f"enumerable page globals: {r['enumerable']}")
    check(r["members"] == ["plugins"], f"enumerable bridge members: {r['members']}")
    check(r["labels"] == ["main", "main"], f"metadata labels {r['labels']}")
    check(r["asset"] == platform.asset + "a%20b%2Fc.png", f"convertFileSrc gave {r['asset']}")
    check(r["pattern"] == ["brownfield", True], f"pattern {r['pattern']}")
    check(r["keyHidden"], "postMessage's source text shows the invoke key")

    refusal = ANSWERS["refused_title"]
    not_found = ANSWERS["hello_not_found"]
    check(r["title"] == {"error": refusal}, f"plugin:window|title gave {r['title']}")
    check(r["hello"] == {"error": not_found}, f"hello gave {r['hello']}")
    check(r["ownHeaders"] == {"error": not_found},
          f"hello with the caller's headers gave {r['ownHeaders']}")
    check(r["sentOwn"] == ["yes", True], f"caller's headers as sent: {r['sentOwn']}")
    check(r["listen"] == {"error": "Command plugin:event|listen not allowed by ACL"},
          f"plugin:event|listen gave {r['listen']}")
    check(r["emit"] == {"error": "Command plugin:event|emit not allowed by ACL"},
          f"plugin:event|emit gave {r['emit']}")
    title, hello = platform.ipc + "plugin%3Awindow%7Ctitle", platform.ipc + "hello"
    listen, emit = platform.ipc + "plugin%3Aevent%7Clisten", platform.ipc + "plugin%3Aevent%7Cemit"
    check(r["requestForm"] == [title, hello, hello, listen, emit],
          f"request-form addresses {r['requestForm']}")

    check(r["fallbackHello"] == {"error": not_found},
          f"hello after the request form failed gave {r['fallbackHello']}")
    check(r["fallbackTitle"] == {"error": refusal},
          f"plugin:window|title after the fallback gave {r['fallbackTitle']}")
    check(r["postedAfterBlocking"] == 1,
          f"{r['postedAfterBlocking']} request-form sends after the first failure, expected 1")
    check(r["warnings"] == [FALLBACK_WARNING], f"console warnings {r['warnings']}")
    check(r["afterLong"] == [refusal, {"error": not_found}, ["short", "long"]],
          f"a 16 MiB message and a short one after it: {r['afterLong']}")
    check(r["senderHidden"] == [False, None], f"the sender shows or leaks: {r['senderHidden']}")
    check(r["engineChannel"] == platform.engine_channel_in_reach,
          f"the engine's channel in the page's reach: {r['engineChannel']}")


# The hosted application's policy keeps the request form out: the bridge falls back to host
# messages at its first request and stays there.
STRICT_PAGE = """<!doctype html>
<meta http-equiv="Content-Security-Policy" content=\"""" + STRICT_POLICY + """\">
<script>""" + BRIDGE_JS + """
(async () => {{
  const r = {{}};
  r.title = await outcome(internals.invoke('plugin:window|title'));
  r.hello = await outcome(internals.invoke('hello'));
  r.posted = posted.slice();
  r.warnings = warnings;
  report(r);
}})();
</script>"""


def check_strict(r, platform):
    check(r["title"] == {"error": ANSWERS["refused_title"]}, f"title gave {r['title']}")
    check(r["hello"] == {"error": ANSWERS["hello_not_found"]}, f"hello gave {r['hello']}")
    check(r["posted"] == [platform.ipc + "plugin%3Awindow%7Ctitle"],
          f"request-form sends under the policy: {r['posted']}")
    check(r["warnings"] == [FALLBACK_WARNING], f"console warnings {r['warnings']}")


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


# What EVENTS_PAGE's claiming listener reports, once it has handed the close request on.
CLOSE_HEARD = {"closeHeard": True}


def check_large_result(r, platform):
    """A small result of large_result comes in its answer, one of 20000 characters through the
    channel fetch."""
    check(r["small"] == {"ok": {"data": "x" * 10}}, f"large_result 10 gave {r['small']}")
    check(r["bigLength"] == 20000, f"large result of {r['bigLength']} characters")
    fetch = platform.ipc + "plugin%3A__KESTRAV_CHANNEL__%7Cfetch"
    check(r["fetchedAfterBig"] == [fetch],
          f"the large result travelled through {r['fetchedAfterBig']}")


def check_events(r, platform):
    """A context that grants the event family: a large result through the channel fetch."""
    check(r["badName"] == {"error": f"invalid args `event` for command `emit`: {NAME_REASON}"},
          f"emit with a.b gave {r['badName']}")
    check_large_result(r, platform)
    check(r["smallLength"] == 100 and r["fetchedAfterSmall"] == 0,
          "a small message-form result did not arrive directly")
    check(r["resizeId"] == 0, f"first listener id {r['resizeId']}")


# The top page reports in order what it hears. Once the frame has posted, the page emits an event
# of its own and, when that is answered (its listener has run by then), reports QUIET: a frame's
# message taken by the host would have been heard before.
FRAMES_PAGE = """<!doctype html><body>
<script>""" + BRIDGE_JS + """
(async () => {{
  let reported = Promise.resolve();
  const say = (value) => {{ reported = reported.then(() => report(value)); }};
  await internals.invoke('plugin:event|listen', {{event: 'probe', target: {{kind: 'Any'}},
      handler: internals.transformCallback((event) => say({{heard: event.payload}}))}});
  window.addEventListener('message', async (message) => {{
    if (message.data === 'posted') {{
      await internals.invoke('plugin:event|emit', {{event: 'probe', payload: 'from-top'}});
      say({{quiet: true}});
    }}
  }});
  const frame = document.createElement('iframe');
  frame.src = '{frame_origin}/frame';
  document.body.appendChild(frame);
}})();
</script>"""

# A cross-origin frame that has the page globals, and posts a granted command with the invoke key
# it caught from the request form: through its own bridge, and on the engine's host-message
# channel directly where a page can reach it.
FRAME_PAGE = """<!doctype html>
<script>""" + BRIDGE_JS + """
(async () => {{
  await outcome(internals.invoke('hello'));
  const message = JSON.stringify({{cmd: 'plugin:event|emit',
      callback: 1, error: 2, payload: {{event: 'probe', payload: 'from-frame'}}, options: null,
      __KESTRAV_INVOKE_KEY__: invokeKey}});
  window.ipc.postMessage(message);
  hostChannel()?.postMessage(message);
  await report({{posted: true, key: invokeKey !== null, globals: globalsPresent()}});
  parent.postMessage('posted', '*');
}})();
</script>"""

FRAME_POSTED = {"posted": True, "key": True, "globals": True}
QUIET = {"quiet": True}


def check_frame_reports(reports):
    """What the pages of FRAMES_PAGE reported before QUIET."""
    check(FRAME_POSTED in reports, f"the frame did not post: {reports}")
    check({"heard": "from-top"} in reports, f"the top page's own emit was not heard: {reports}")
    check({"heard": "from-frame"} not in reports, f"the frame's message was taken: {reports}")


# Service workers of the page's own origin, each the page's path "/" its scope: one that hands
# every request on as it came, and one that answers from the cache it filled at its install.
PASS_THROUGH_WORKER = """
self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));
self.addEventListener('fetch', (event) => event.respondWith(fetch(event.request)));
"""
CACHE_FIRST_WORKER = """
// The cached copy of the page marks itself, so that the page can tell where it came from.
const marked = (response) => response.text().then((text) => new Response(
    text + '<script>window.fromCache = true;</script>', {headers: response.headers}));
self.addEventListener('install', (event) => event.waitUntil(caches.open('pages')
    .then((cache) => fetch('/').then(marked).then((page) => cache.put('/', page)))
    .then(() => self.skipWaiting())));
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));
self.addEventListener('fetch', (event) => event.respondWith(
    caches.match(event.request).then((hit) => hit || fetch(event.request))));
"""
WORKERS = {"pass_through": PASS_THROUGH_WORKER, "cache_first": CACHE_FIRST_WORKER}

# The page registers the worker at {worker}, reloads once it is active, and, under its control,
# goes through every path of the bridge: the request form (the payload must arrive whole), a
# large result through the channel fetch, and the fallback to host messages.
WORKER_PAGE = """<!doctype html>
<script>""" + BRIDGE_JS + """
(async () => {{
  if (!navigator.serviceWorker.controller) {{
    if (sessionStorage.getItem('reloaded')) {{
      report({{controlled: false}});
      return;
    }}
    try {{
      await navigator.serviceWorker.register('/{worker}');
      await navigator.serviceWorker.ready;
    }} catch (error) {{
      report({{controlled: false, error: String(error)}});
      return;
    }}
    sessionStorage.setItem('reloaded', '1');
    location.reload();
    return;
  }}
  const r = {{controlled: true}};
  r.echo = await outcome(internals.invoke('echo', {{sent: 'through the worker', n: [1, 2]}}));
  r.small = await outcome(internals.invoke('large_result', {{size: 10}}));
  const before = posted.length;
  const big = await sendMessageForm('large_result', {{size: 20000}});
  r.bigLength = big.data.length;
  r.fetchedAfterBig = posted.slice(before);
  r.warningsBefore = warnings.slice();
  blockRequestForm = true;
  r.fallback = await outcome(internals.invoke('echo', {{sent: 'as a message'}}));
  r.warnings = warnings.slice();
  r.fromCache = window.fromCache === true;
  report(r);
}})();
</script>"""


def check_worker(r, platform, worker):
    """Under a service worker's control every path of the bridge answers as without it."""
    check(r["controlled"], f"the page never came under its worker's control: {r.get('error')}")
    check(r["fromCache"] == (worker == "cache_first"),
          f"the page came from the worker's cache: {r['fromCache']}")
    check(r["echo"] == {"ok": {"sent": "through the worker", "n": [1, 2]}},
          f"echo through the request form gave {r['echo']}")
    check_large_result(r, platform)
    check(r["warningsBefore"] == [], f"the request form failed under the worker: "
          f"{r['warningsBefore']}")
    check(r["fallback"] == {"ok": {"sent": "as a message"}},
          f"echo after the request form failed gave {r['fallback']}")
    check(r["warnings"] == [FALLBACK_WARNING], f"console warnings {r['warnings']}")
