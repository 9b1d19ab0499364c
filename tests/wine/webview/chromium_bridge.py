#!/usr/bin/env python3
"""The page-bridge suite for the Windows product: the unmodified quorvel.exe (or the test host
standin_bridge_host.exe) under Wine, with the stand-in runtime driving Debian's Chromium. The
pages and the reports expected of them are those of the Linux end-to-end suite (tests/testkit/
bridge_pages.py); the stand-in serves them in place of the network and writes what they report,
with every call of the host, to its transcript.

usage: chromium_bridge.py --exe quorvel.exe --test-host standin_bridge_host.exe
                          --runtime RUNTIME_FOLDER --out OUTPUT_FOLDER --hosted-url URL
                          --case NAME
"""
import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from testkit.bridge_pages import (ANSWERS, BRIDGE_JS, CLOSE_HEARD, EVENTS_PAGE,  # noqa: E402
                                  FRAME_PAGE, FRAMES_PAGE, GLOBALS_PAGE, QUIET, STRICT_PAGE,
                                  STRICT_POLICY, WINDOWS, WORKER_PAGE, WORKERS, check_events,
                                  check_frame_reports, check_globals, check_strict,
                                  check_worker)
from testkit import case  # noqa: E402
from testkit.checks import Failed, check, quiet_until  # noqa: E402
from testkit.wine import (RUN_IN_WINE, Transcript, standin_environment,  # noqa: E402
                          wine_path)
from testkit.x11 import window_exists  # noqa: E402
from x11_close import close_window  # noqa: E402

TIMEOUT = 60.0
COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED = 14
# The test context grants the event family to pages of 127.0.0.1.
TEST_ORIGIN = 'http://127.0.0.1:8000'
# Another site: its frames are out-of-process frames, targets of their own.
OTHER_SITE = 'http://localhost:8000'
# The answer to a frame's emit judged by the frame's own address.
FRAME_REFUSAL = 'Command plugin:event|emit not allowed by ACL'


def html(page, origin, **fields):
    for name, value in fields.items():
        page = page.replace('{' + name + '}', value)
    return {'headers': [['Content-Type', 'text/html; charset=utf-8']],
            'body': page.format(origin=origin, port=origin.rsplit(':', 1)[-1])}


def closed_cleanly(run):
    """The test kit's runner for a program under Wine, whose window takes a while to show, and
    is closed as a window manager would."""
    return case.closed_cleanly(close_window, run, TIMEOUT, 0.1)


class Run:
    """One program under Wine with the Chromium engine and a site of pages."""

    def __init__(self, args, name, pages, program='product', address=None):
        self.folder = os.path.join(args.out, name)
        os.makedirs(self.folder, exist_ok=True)
        site = os.path.join(self.folder, 'site.json')
        with open(site, 'w') as out:
            json.dump({'pages': pages}, out)
        transcript = os.path.join(self.folder, 'transcript.jsonl')
        if os.path.exists(transcript):
            os.remove(transcript)
        self.transcript = Transcript(transcript, TIMEOUT)
        env = standin_environment(args.runtime, transcript, 120,
                                  KESTRAV_STANDIN_ENGINE='chromium',
                                  KESTRAV_STANDIN_SITE=wine_path(site))
        if args.runtime_mode:
            env['KESTRAV_STANDIN_RUNTIME'] = args.runtime_mode
        command = [args.exe] if program == 'product' else [args.test_host, address]
        self.stderr_file = open(os.path.join(self.folder, 'stderr.txt'), 'w+')
        self.process = subprocess.Popen(
            ['bash', RUN_IN_WINE] + command, env=env,
            stdout=subprocess.DEVNULL, stderr=self.stderr_file, start_new_session=True)
        self.seen = set()

    def report(self, what):
        return self.transcript.next_report(what, self.process, self.seen)

    def wait(self, what, predicate):
        return self.transcript.wait(what, predicate, self.process)

    # What the test kit's runner asks of a program.
    def poll(self):
        return self.process.poll()

    @property
    def returncode(self):
        return self.process.returncode

    def wait_exit(self, timeout=TIMEOUT):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failed('the program did not end after its window was closed') from None

    def stderr(self):
        self.stderr_file.seek(0)
        return self.stderr_file.read()

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.finish()

    def finish(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        # The browser ends when the host closes its web view; one left over would keep the
        # profile from the next run. Only this prefix's: other builds run browsers of their own.
        profile = profile_folder()
        deadline = time.monotonic() + 10
        while subprocess.run(['pgrep', '-f', profile], capture_output=True).returncode == 0:
            if time.monotonic() > deadline:
                subprocess.run(['pkill', '-KILL', '-f', profile])
                break
            time.sleep(0.1)


def has_entry(run, **fields):
    return any(all(e.get(k) == v for k, v in fields.items()) for e in run.transcript.read())


def case_globals(args, run_factory):
    """The hosted page without a policy: the request form works; globals, refusals, fallback."""
    hosted = args.hosted_url
    with (run_factory('globals', {hosted + '/': html(GLOBALS_PAGE, hosted)}) as run,
          closed_cleanly(run)):
        check_globals(run.report('the bridge'), WINDOWS)
        # The environment's options on the browser's command line, and its profile where the
        # runtime keeps it: below the host's data folder.
        started = run.wait('the browser', lambda e: e.get('event') == 'browser started')
        for argument in ('--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection',
                         '--autoplay-policy=no-user-gesture-required', '--disable-extensions'):
            check(argument in started['arguments'], f'{argument} not given to the browser')
        check(any(a.startswith('--lang=') for a in started['arguments']), 'no --lang argument')
        check(any(a.startswith('--user-data-dir=') and a.endswith(
            '/users/root/AppData/Local/windows.quorvel.tech/EBWebView')
            for a in started['arguments']), f'profile folder: {started["arguments"]}')


def case_strict(args, run_factory):
    """The hosted page under a policy that refuses http://ipc.localhost: the message form."""
    hosted = args.hosted_url
    page = html(STRICT_PAGE, hosted)
    page['headers'].append(['Content-Security-Policy', STRICT_POLICY])
    with (run_factory('strict', {hosted + '/': page}) as run,
          closed_cleanly(run)):
        check_strict(run.report('its requests under the policy'), WINDOWS)
        # Refused by the engine before any interception: the host never saw the request form.
        check(not any(e.get('event') == 'WebResourceRequested' and 'ipc.localhost' in e['uri']
                      for e in run.transcript.read()),
              'a request-form request reached the host under the policy')


def case_events(args, run_factory):
    """The test context: a large result through the channel fetch, the window's resize event,
    a close request that a listener claims."""
    with (run_factory('events', {TEST_ORIGIN + '/': html(EVENTS_PAGE, TEST_ORIGIN)},
                       program='test_host', address=TEST_ORIGIN + '/') as run,
          closed_cleanly(run) as window):
        check_events(run.report('its listeners'), WINDOWS)
        # The window's own event reaches the page's listener with the new inner size.
        subprocess.run(['xdotool', 'windowsize', window, '1000', '700'], check=True)
        resized = run.report('the resize event')
        while resized.get('resized') != {'width': 1000, 'height': 700}:
            check(resized.get('event') == 'kestrav://resize' and resized.get('id') == 0,
                  f'unexpected report {resized}')
            resized = run.report('the resize to 1000 x 700')
        run.wait('the new bounds', lambda e: e.get('call') == 'put_Bounds'
                 and e.get('bounds') == [0, 0, 1000, 700])
        close_window(window)
        # The listener reports after two trips through the host, which chose to keep the window
        # or not when the request came.
        others = quiet_until(run.report, CLOSE_HEARD, 'the close request')
        check(all('resized' in r for r in others), f'unexpected reports {others}')
        check(run.process.poll() is None and window_exists(window),
              'the window closed although a WebviewWindow listener claimed the request')


def case_frames(args, run_factory):
    """An out-of-process frame gets the page globals. Its host messages never reach the host: on
    a current runtime the stand-in drops them itself, so that this checks the stand-in; on one
    that raises them at the top with the frame's address as their source (--runtime-mode
    frame-messages-at-top), the host must refuse them for that address, which the test context
    grants nothing."""
    pages = {TEST_ORIGIN + '/': html(FRAMES_PAGE, TEST_ORIGIN, frame_origin=OTHER_SITE),
             OTHER_SITE + '/frame': html(FRAME_PAGE, TEST_ORIGIN)}
    with (run_factory('frames', pages, program='test_host', address=TEST_ORIGIN + '/') as run,
          closed_cleanly(run)):
        check_frame_reports(quiet_until(run.report, QUIET, "the top page's own emit"))
        check(any(e.get('event') == 'frame target attached' for e in run.transcript.read()),
              'the frame was not a target of its own')
        if args.runtime_mode == 'frame-messages-at-top':
            check(has_entry(run, event='frame message raised at the top',
                            source=OTHER_SITE + '/frame'), 'no frame message reached the host')
            refusal = 'runCallback(2, ' + json.dumps(FRAME_REFUSAL)
            run.wait('the refusal of the frame\'s message', lambda e: e.get(
                'call') == 'ExecuteScript' and refusal in e.get('script', ''))
        else:
            check(has_entry(run, event='frame message dropped'), 'no frame message was dropped')


# COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_SERVICE_WORKER
SERVICE_WORKER_SOURCE = 4


def case_worker(args, run_factory, worker):
    """The test context's page under a service worker of its origin: the request form, the
    channel fetch and the fallback answer as without it. The worker issues the page's requests
    again, and the host answers them as the worker's."""
    # The registration stays in the profile, where it would take every later case's page at
    # the test origin: each run starts and ends without one.
    registrations = os.path.join(profile_folder(), 'Default', 'Service Worker')
    shutil.rmtree(registrations, ignore_errors=True)
    try:
        worker_case(args, run_factory, worker)
    finally:
        shutil.rmtree(registrations, ignore_errors=True)


def worker_case(args, run_factory, worker):
    script = worker.replace('_', '-') + '.js'
    pages = {TEST_ORIGIN + '/': html(WORKER_PAGE, TEST_ORIGIN, worker=script),
             TEST_ORIGIN + '/' + script: {'headers': [['Content-Type', 'text/javascript']],
                                          'body': WORKERS[worker]}}
    with (run_factory('worker_' + worker, pages, program='test_host',
                      address=TEST_ORIGIN + '/') as run,
          closed_cleanly(run)):
        check_worker(run.report('the bridge under the worker'), WINDOWS, worker)
        entries = run.transcript.read()
        requests = [e for e in entries if e.get('event') == 'worker request']
        check({(e['method'], e['source_kind']) for e in requests} ==
              {('OPTIONS', SERVICE_WORKER_SOURCE), ('POST', SERVICE_WORKER_SOURCE)},
              f'the worker\'s requests as the host saw them: {requests}')
        echo = next(e for e in requests if e['method'] == 'POST' and e['uri'] == WINDOWS.ipc +
                    'echo')
        print(f'the worker\'s POST to the request form: Origin {echo["origin"]!r}, '
              f'body {echo["body"]!r}')
        check(echo['origin'] == TEST_ORIGIN and
              json.loads(echo['body']) == {'sent': 'through the worker', 'n': [1, 2]},
              f'the worker\'s POST as the host saw it: {echo}')


# A shared worker of the test origin posts to the request form's address itself and tells the
# page what came back; the page reports it.
SHARED_WORKER_PAGE = """<!doctype html><script>
const worker = new SharedWorker('/shared.js');
worker.port.onmessage = (event) => fetch('{origin}/report',
    {{method: 'POST', body: JSON.stringify(event.data)}});
worker.port.start();
</script>"""
SHARED_WORKER = """
onconnect = async (event) => {
  const port = event.ports[0];
  try {
    const answer = await fetch('http://ipc.localhost/echo', {method: 'POST', body: '{"a":1}'});
    port.postMessage({status: answer.status});
  } catch (error) {
    port.postMessage({error: String(error)});
  }
};
"""
# COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_SHARED_WORKER
SHARED_WORKER_SOURCE = 2


def case_shared_worker(args, run_factory):
    """A shared worker's request reaches the host with the worker's source kind, and the worker
    gets the host's answer (500: the request has none of the bridge's headers)."""
    pages = {TEST_ORIGIN + '/': html(SHARED_WORKER_PAGE, TEST_ORIGIN),
             TEST_ORIGIN + '/shared.js': {'headers': [['Content-Type', 'text/javascript']],
                                          'body': SHARED_WORKER}}
    with (run_factory('shared_worker', pages, program='test_host',
                      address=TEST_ORIGIN + '/') as run,
          closed_cleanly(run)):
        r = run.report("the shared worker's answer")
        check(r == {'status': 500}, f'the shared worker got {r}')
        requests = [e for e in run.transcript.read() if e.get('event') == 'worker request']
        check([(e['method'], e['uri'], e['source_kind'], e['body']) for e in requests] ==
              [('POST', WINDOWS.ipc + 'echo', SHARED_WORKER_SOURCE, '{"a":1}')],
              f"the shared worker's requests as the host saw them: {requests}")


# The hosted page sends the browser to the asset scheme, whose redirect page (its script allowed
# by the policy's hash) sends it back; the second document asks for a new window and closes.
NAVIGATION_PAGE = """<!doctype html>
<script>""" + BRIDGE_JS + """
const visits = Number(sessionStorage.getItem('visits') || 0) + 1;
sessionStorage.setItem('visits', visits);
if (visits === 1) {{
  location.href = 'http://kestrav.localhost/';
}} else {{
  const opened = window.open('https://example.com/', '_blank');
  report({{visits, globals: globalsPresent(), referrer: document.referrer,
          opened: opened === null ? null : typeof opened}}).then(() => window.close());
}}
</script>"""


def case_navigation(args, run_factory):
    hosted = args.hosted_url
    with (run_factory('navigation', {hosted + '/': html(NAVIGATION_PAGE, hosted)}) as run,
          closed_cleanly(run) as window):
        r = run.report('the second visit')
        check(r['visits'] == 2 and r['globals'], f'the document after the redirect: {r}')
        check(r['referrer'] == 'http://kestrav.localhost/', f'referrer {r["referrer"]!r}')
        run.wait('the redirect page', lambda e: e.get('call') == 'put_Response'
                 and not e.get('late') and e.get('status') == 200
                 and 'sha256-' in json.dumps(e.get('headers')))
        run.wait('the new-window request', lambda e: e.get('event') == 'NewWindowRequested')
        check(has_entry(run, event='NewWindowRequested', handled=True, new_window_set=False),
              'the new window was not handled')
        run.wait('the close request', lambda e: e.get('event') == 'WindowCloseRequested')
        run.wait('the web view closing', lambda e: e.get('call') == 'Controller.Close')
        time.sleep(0.5)
        check(run.process.poll() is None and window_exists(window),
              'window.close() closed the window itself')


# The hosted page shows the asset scheme's address in a frame (another site, so an out-of-process
# frame): the redirect page in it sends the frame on to the hosted address, whose copy of this
# page tells what it sees through the top page (the frame's own requests would escape the
# stand-in's interception, docs/windows.md).
ASSET_FRAME_PAGE = """<!doctype html><body>
<script>""" + BRIDGE_JS + """
if (window === window.top) {{
  const frame = document.createElement('iframe');
  frame.src = 'http://kestrav.localhost/';
  document.body.appendChild(frame);
}} else {{
  window.top.report({{framed: location.href, globals: globalsPresent()}});
}}
</script>"""


def case_asset_frame(args, run_factory):
    hosted = args.hosted_url
    with (run_factory('asset_frame', {hosted + '/': html(ASSET_FRAME_PAGE, hosted)}) as run,
          closed_cleanly(run)):
        run.wait('the redirect page in the frame', lambda e: e.get('call') == 'put_Response'
                 and not e.get('late') and e.get('status') == 200
                 and 'sha256-' in json.dumps(e.get('headers')))
        r = run.report('the frame sent on by the redirect page')
        check(r['framed'] == hosted + '/' and r['globals'], f'the frame after the redirect: {r}')


# What the hosted page's first two calls get on each kind of runtime.
SETTLED = {
    'preflight-not-raised': [ANSWERS['refused_title'], ANSWERS['hello_not_found']],
    'no-origin-header': ['missing Origin header'] * 2,
    'body-withheld': ['the request body did not reach the host'] * 2,
}


def case_bridge_settles(args, run_factory):
    """The hosted page's bridge on a runtime with an undocumented behaviour users report.
    Preflights that never reach the host fail the request form, so the bridge falls back to host
    messages and gets the true answers; requests without Origin, or whose body the runtime
    withheld after the preflight, are answered with the request form's own error, which rejects
    the call (it never ran) and does not fall back. A POST the runtime holds after its answered
    preflight never reaches the host: the page's call stays pending (docs/windows.md says why
    the bridge cannot settle it alone), and the program still closes cleanly."""
    hosted = args.hosted_url
    with (run_factory('bridge_settles', {hosted + '/': html(GLOBALS_PAGE, hosted)}) as run,
          closed_cleanly(run)):
        if args.runtime_mode == 'preflight-left-pending':
            held = run.wait('the POST held', lambda e: e.get('event') ==
                            'request held after its preflight')
            check(held['uri'] == WINDOWS.ipc + 'plugin%3Awindow%7Ctitle', f'held {held}')
            check(any(e.get('call') == 'put_Response' and e.get('status') == 200 and
                      'Access-Control-Allow-Headers' in json.dumps(e.get('headers'))
                      for e in run.transcript.read()), 'the host did not answer the preflight')
            time.sleep(5)
            check(not run.transcript.reports(), 'the page reported although its call is held')
            check(not any(e.get('event') == 'WebResourceRequested' and e.get('method') == 'POST'
                          for e in run.transcript.read()), 'a POST reached the host')
            return
        r = run.report('the bridge')
        title, hello = SETTLED[args.runtime_mode]
        expected = {'title': {'error': title}, 'hello': {'error': hello}}
        for name, value in expected.items():
            check(r[name] == value, f'{name}: {r[name]!r}, expected {value!r}')


# The hosted page under the strict policy (so answers come back as scripts) leaves once loaded
# for an address the server holds back, and asks the host something while that navigation is
# under way. The document at the address tells where it is.
LEAVING_PAGE = """<!doctype html>
<meta http-equiv="Content-Security-Policy" content=\"""" + STRICT_POLICY + """\">
<script>""" + BRIDGE_JS + """
if (location.pathname === '/') {{
  window.addEventListener('load', () => setTimeout(() => {{
    location.href = '{origin}{target}';
    setTimeout(async () => {{
      await report({{asking: true}});
      report({{title: await outcome(internals.invoke('plugin:window|title'))}});
    }}, 300);
  }}));
}} else {{
  report({{arrived: location.pathname}});
}}
</script>"""
HELD_BACK_MS = 1500
NEW_DOCUMENT = {'answer': {'status': 200}, 'report': {'arrived': '/next'}}
NO_CONTENT = {'answer': {'status': 204, 'body': ''},
              'report': {'title': {'error': ANSWERS['refused_title']}}}
# Where the page goes (a 302 from there sends it on to `redirect`), what the server answers at
# the end, held back, and what the page must report: a new document drops the old one's answer;
# a 204 keeps the old document, which gets its answer. A redirect is one navigation.
LEAVING = {
    'leaving': dict(NEW_DOCUMENT, target='/next'),
    'not_leaving': dict(NO_CONTENT, target='/no-content'),
    'redirect_same_site': dict(NEW_DOCUMENT, target='/hop', redirect='{hosted}/next'),
    'redirect_other_site': dict(NEW_DOCUMENT, target='/hop', redirect='{other}/next'),
    'redirect_to_no_content': dict(NO_CONTENT, target='/hop', redirect='{hosted}/no-content'),
}


def case_answer_while(args, run_factory, name):
    hosted = args.hosted_url
    how = LEAVING[name]
    page = html(LEAVING_PAGE, hosted, target=how['target'])
    final = how.get('redirect', '{hosted}' + how['target']).format(hosted=hosted,
                                                                     other=OTHER_SITE)
    pages = {hosted + '/': page, final: dict(page, delay_ms=HELD_BACK_MS, **how['answer'])}
    if 'redirect' in how:
        pages[hosted + how['target']] = {'status': 302, 'headers': [['Location', final]]}
    with (run_factory('answer_while_' + name, pages) as run,
          closed_cleanly(run)):
        check(run.report('the question') == {'asking': True}, 'the page did not ask')
        r = run.report('the end of the navigation')
        check(r == how['report'], f'the page reported {r}, expected {how["report"]}')
        entries = run.transcript.read()
        events = [e.get('event') for e in entries]
        asked = next(i for i, e in enumerate(entries) if e.get('body') == {'asking': True})
        started = max(i for i, e in enumerate(entries[:asked])
                      if e.get('event') == 'NavigationStarting')
        check(entries[started]['uri'] == final and
              'ContentLoading' not in events[started:asked],
              'the page did not ask while its navigation was under way')
        first = next(i for i, e in enumerate(entries) if e.get('event') == 'NavigationStarting'
                     and e['uri'] == hosted + how['target'])
        hops = [e for e in entries[first:] if e.get('event') == 'NavigationStarting']
        completed = next(e for e in entries[first:] if e.get('event') == 'NavigationCompleted')
        expected_hops = [hosted + how['target']] + ([final] if 'redirect' in how else [])
        check([e['uri'] for e in hops] == expected_hops and
              [e['redirected'] for e in hops] == [False, True][:len(hops)] and
              {e['navigation_id'] for e in hops + [completed]} == {hops[0]['navigation_id']},
              f'the navigation as raised: {hops}, then {completed}')
        ended = next(i for i in range(asked, len(entries))
                     if events[i] in ('ContentLoading', 'NavigationCompleted'))
        check('arrived' in how['report'] or entries[ended] == dict(
            entries[ended], event='NavigationCompleted', success=False,
            web_error_status=COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED),
            f'the navigation without a new document ended as {entries[ended]}')
        carried = [e['script'] for e in entries if e.get('event') ==
                   'script run in the new document' and 'runCallback(' in e['script']]
        check(not carried, f"the old document's answer ran in the new one: {carried}")


# Each new document of the hosted page tells how many there have been and what the bridge
# answers to a core command; in the hang case, the page then loops for ever.
RECOVERY_PAGE = """<!doctype html>
<script>""" + BRIDGE_JS + """
const visits = Number(sessionStorage.getItem('visits') || 0) + 1;
sessionStorage.setItem('visits', visits);
(async () => {{
  const title = await outcome(internals.invoke('plugin:window|title'));
  await report({{visits, title}});
  if ({hang}) setTimeout(() => {{ for (;;) {{}} }}, 100);
}})();
</script>"""


def profile_folder():
    """The browser profile of the runs in this build's Wine prefix, as the browser is told it."""
    return os.path.join(os.environ['KESTRAV_WINE_ROOT'], 'prefix', 'dosdevices', 'c:', 'users',
                        'root', 'AppData', 'Local', 'windows.quorvel.tech', 'EBWebView')


def browser_processes(renderers):
    """The ids of this run's browser process, or of its renderers: Chromium's own processes
    whose command line names the profile, not the shell that watches the browser."""
    found = []
    profile = '--user-data-dir=' + profile_folder()
    for pid in filter(str.isdigit, os.listdir('/proc')):
        try:
            with open(f'/proc/{pid}/cmdline', 'rb') as cmdline:
                argv = cmdline.read().decode(errors='replace').rstrip('\0').split('\0')
        except OSError:
            continue
        # Renderers made by the zygote rewrite their command line as one text.
        if len(argv) == 1:
            argv = argv[0].split(' ')
        if not argv[0].endswith('/chromium') or profile not in argv:
            continue
        if renderers == ('--type=renderer' in argv):
            found.append(int(pid))
    return found


def kill(pids):
    check(pids, 'nothing to kill')
    for pid in pids:
        os.kill(pid, signal.SIGKILL)


def check_recovered(run, visits, before):
    """The page's next document reports with a working bridge; returns when it was seen."""
    r = run.report(f'document {visits}')
    seen = time.monotonic()
    check(r == {'visits': visits, 'title': {'error': ANSWERS['refused_title']}},
          f'document {visits} reported {r}')
    print(f'kill to the new document\'s first bridge answer: {seen - before:.2f} s')
    return seen


def case_renderer_killed(args, run_factory):
    """The page's renderer killed, twice: each time ProcessFailed (the renderer exited,
    terminated), the host's Reload, and a new document whose bridge answers."""
    hosted = args.hosted_url
    pages = {hosted + '/': html(RECOVERY_PAGE, hosted, hang='false')}
    with (run_factory('renderer_killed', pages) as run,
          closed_cleanly(run)):
        check_recovered(run, 1, time.monotonic())
        for visits in (2, 3):
            killed = time.monotonic()
            kill(browser_processes(renderers=True))
            check_recovered(run, visits, killed)
        entries = run.transcript.read()
        failed = [e for e in entries if e.get('event') == 'ProcessFailed']
        check([(e['kind'], e['reason']) for e in failed] == [(1, 2), (1, 2)],
              f'ProcessFailed raised as {failed}')
        check(sum(e.get('call') == 'Reload' for e in entries) == 2, 'the host did not reload twice')


def case_browser_killed(args, run_factory):
    """The browser process killed: ProcessFailed and BrowserProcessExited, the controller
    closed, a new environment with a browser of its own on the same profile, and a new document
    whose bridge answers."""
    hosted = args.hosted_url
    pages = {hosted + '/': html(RECOVERY_PAGE, hosted, hang='false')}
    with (run_factory('browser_killed', pages) as run,
          closed_cleanly(run)):
        check_recovered(run, 1, time.monotonic())
        killed = time.monotonic()
        kill(browser_processes(renderers=False))
        # sessionStorage went with the browser: the new document is a first visit again.
        check_recovered(run, 1, killed)
        entries = run.transcript.read()
        events = [e.get('event') or e.get('call') for e in entries]
        lost = events.index('browser connection lost')
        for later in ('ProcessFailed', 'BrowserProcessExited', 'Controller.Close',
                      'CreateWebViewEnvironmentWithOptionsInternal', 'browser started',
                      'CreateCoreWebView2Controller', 'Navigate'):
            check(later in events[lost:], f'{later} missing after the browser went')
        check(next(e for e in entries[lost:] if e.get('event') == 'ProcessFailed')['kind'] == 0,
              'ProcessFailed was not for the browser process')


def dialogs_after(run, position):
    """Where the stand-in next told the host of a fault after entry `position`, and the host's
    dialogs once it had handled it."""
    deadline = time.monotonic() + TIMEOUT
    while True:
        entries = run.transcript.read()
        for i in range(position + 1, len(entries)):
            if entries[i].get('event') == 'ProcessFailed handled':
                return i, entries[i]['dialogs']
        check(run.process.poll() is None, 'the program ended before the page was told hung')
        check(time.monotonic() < deadline, 'timed out waiting for the page to be told hung')
        time.sleep(0.05)


def case_unresponsive(args, run_factory):
    """A page that loops: the engine tells every few seconds, the host asks once; the user
    clicks "Reload" and the new document's bridge answers; it loops again, and the window closes
    with 0 while the question is open."""
    hosted = args.hosted_url
    pages = {hosted + '/': html(RECOVERY_PAGE, hosted, hang='true')}
    with (run_factory('unresponsive', pages) as run,
          closed_cleanly(run)):
        check_recovered(run, 1, time.monotonic())
        position, dialogs = dialogs_after(run, -1)
        check(len(dialogs) == 1 and dialogs[0]['texts'][0] == 'The page is not responding',
              f'the question: {dialogs}')
        position, again = dialogs_after(run, position)
        check(len(again) == 1, f'the engine told again, and the host asked {len(again)} times')
        reload = next(b for b in again[0]['buttons'] if b['label'] == 'Reload')
        clicked = time.monotonic()
        subprocess.run(['xdotool', 'mousemove', *map(str, reload['center']), 'click', '1'],
                       check=True)
        check_recovered(run, 2, clicked)
        check(has_entry(run, event='hung script ended'), 'the reload did not end the hung script')
        position, dialogs = dialogs_after(run, position)
        check(len(dialogs) == 1, f'the second hang: {dialogs}')


CASES = {'globals': case_globals, 'strict': case_strict, 'events': case_events,
         'frames': case_frames, 'navigation': case_navigation, 'asset_frame': case_asset_frame,
         'bridge_settles': case_bridge_settles, 'renderer_killed': case_renderer_killed,
         'browser_killed': case_browser_killed, 'unresponsive': case_unresponsive,
         'shared_worker': case_shared_worker,
         **{'worker_' + name: lambda args, run_factory, name=name: case_worker(
             args, run_factory, name) for name in WORKERS},
         **{'answer_while_' + name: lambda args, run_factory, name=name: case_answer_while(
             args, run_factory, name) for name in LEAVING}}


def main():
    parser = argparse.ArgumentParser()
    for name in ('exe', 'test-host', 'runtime', 'out', 'hosted-url'):
        parser.add_argument('--' + name, required=True)
    parser.add_argument('--case', choices=CASES, required=True)
    # The kind of runtime the stand-in plays (runtime_mode.h); the same expectations hold.
    parser.add_argument('--runtime-mode')
    args = parser.parse_args()
    args.hosted_url = args.hosted_url.rstrip('/')
    started = time.monotonic()
    try:
        CASES[args.case](args, lambda *a, **k: Run(args, *a, **k))
    except Failed as failure:
        print(f'FAILED {args.case}: {failure}; transcript in {os.path.join(args.out, args.case)}')
        return 1
    print(f'passed {args.case} in {time.monotonic() - started:.1f} s')
    return 0


if __name__ == '__main__':
    sys.exit(main())
