#!/usr/bin/env python3
"""Runs quorvel.exe under Wine against the stand-in WebView2 runtime, one scenario of the table
below per call, and compares the stand-in's transcript with the expected exchange.

Each scenario gives the page's steps (see page.h), the entries the transcript must hold in
order (a dict matches an entry holding at least its keys with matching values; a callable
matches what it accepts), entries it must not hold, the exit status and standard error. An answer
put after its request ended never reaches the page: it matches no expected answer, and fails the
scenario unless the scenario names its request as `late`.

usage: webview_check.py --exe quorvel.exe --test-host standin_bridge_host.exe
                        --runtime RUNTIME_FOLDER --out OUTPUT_FOLDER --hosted-url URL
                        --scenario NAME
"""
import argparse
import json
import os
import re
import subprocess
import sys
import time

from testkit.wine import RUN_IN_WINE, Transcript, standin_environment, wine_path

HERE = os.path.dirname(os.path.abspath(__file__))
ANSWERS = json.load(open(os.path.join(HERE, '..', '..', 'data', 'bridge_answers.json')))
REFUSED_TITLE = ANSWERS['refused_title']
HELLO_NOT_FOUND = ANSWERS['hello_not_found']
KEY_MISMATCH = ANSWERS['invoke_key_mismatch']


def has(text):
    return lambda value: isinstance(value, str) and text in value


def matches(pattern):
    return lambda value: isinstance(value, str) and re.search(pattern, value) is not None


def match(expected, actual):
    if isinstance(expected, dict) and expected.get('call') == 'put_Response' and \
            isinstance(actual, dict) and actual.get('late'):
        return False  # put after its request ended: the page never sees it
    if callable(expected):
        return expected(actual)
    if isinstance(expected, dict):
        return isinstance(actual, dict) and all(
            key in actual and match(value, actual[key]) for key, value in expected.items())
    if isinstance(expected, list):
        return isinstance(actual, list) and len(expected) == len(actual) and all(
            match(e, a) for e, a in zip(expected, actual))
    return expected == actual


# The page's requests.
def ipc(command, key='{key}', callback='11', error='12', body='{}', method='POST', headers=(),
        scheme='http', content_type='application/json', **step):
    request = {'do': 'request', 'method': method,
               'uri': scheme + '://ipc.localhost/' + command,
               'headers': [['Origin', '{origin}'], ['Content-Type', content_type],
                           ['Kestrav-Callback', callback], ['Kestrav-Error', error],
                           ['Kestrav-Invoke-Key', key]] + list(headers), **step}
    if body is not None:
        request['body'] = body
    return request


def message(command, callback=21, error=22, key='{key}', payload=None, **step):
    text = json.dumps({'cmd': command, 'callback': callback, 'error': error,
                       'payload': payload or {}, 'options': None,
                       '__KESTRAV_INVOKE_KEY__': key})
    return {'do': 'message', 'text': text, **step}


def asset(path, **step):
    return {'do': 'request', 'method': 'GET', 'uri': 'http://kestrav.localhost' + path,
            'headers': [], **step}


def answer(status, headers=None, body=None):
    entry = {'call': 'put_Response', 'status': status}
    if headers is not None:
        entry['headers'] = headers
    if body is not None:
        entry['body'] = body
    return entry


IPC_HEADERS = lambda kind: [['Kestrav-Response', kind], ['Content-Type', 'application/json'],
                            ['Access-Control-Allow-Origin', '*'],
                            ['Access-Control-Expose-Headers', 'Kestrav-Response']]
CLOSE = {'do': 'close_main_window'}
# The test context grants the event family to pages of 127.0.0.1.
TEST_PAGE = 'http://127.0.0.1:8000/'


def filter_call(uri):
    """The host asks for every resource context and every request source where the runtime
    offers the source kinds."""
    return {'call': 'AddWebResourceRequestedFilterWithRequestSourceKinds', 'uri': uri,
            'context': 0, 'source_kinds': 0xFFFFFFFF}


def startup_report(error):
    """The start-up failure report on standard error, for an error that begins with `error`."""
    return lambda lines: any("panicked at" in line for line in lines) and any(
        line.startswith('Failed to setup app: ' + error) for line in lines)


def creation(hosted):
    options = {
        'AdditionalBrowserArguments': '--disable-features=msWebOOUI,msPdfOOUI,'
                                      'msSmartScreenProtection '
                                      '--autoplay-policy=no-user-gesture-required',
        'Language': matches(r'^[a-z]{2,3}(-[A-Za-z0-9]+)*$'),
        'TargetCompatibleBrowserVersion': '143.0.3650.58',
        'AllowSingleSignOnUsingOSPrimaryAccount': False,
        'ExclusiveUserDataFolderAccess': False,
        'IsCustomCrashReportingEnabled': False,
        'CustomSchemeRegistrations': 0,
        'EnableTrackingPrevention': True,
        'AreBrowserExtensionsEnabled': False,
        'ChannelSearchKind': 0,
        'ReleaseChannels': 15,
        'ScrollBarStyle': 0,
    }
    settings = [('IsScriptEnabled', True), ('IsStatusBarEnabled', False),
                ('AreDefaultContextMenusEnabled', True), ('AreDevToolsEnabled', False),
                ('IsZoomControlEnabled', False), ('IsPinchZoomEnabled', False),
                ('IsSwipeNavigationEnabled', False), ('IsNonClientRegionSupportEnabled', True)]
    key_script = matches(r"__KESTRAV_INVOKE_KEY__ = JSON\.parse\('\"[0-9a-zA-Z.\-:+=^!/*?&<>()\[\]{}@%$#]{20}\"'\)")
    return ([{'call': 'CreateWebViewEnvironmentWithOptionsInternal', 'apartment': 'STA',
              'stack_guarantee': 20480,
              'data_folder': r'C:\users\root\AppData\Local\windows.quorvel.tech',
              'options': lambda actual: actual == {k: actual.get(k) for k in options}
              and match(options, actual)},
             {'call': 'CreateCoreWebView2Controller', 'parent_class': 'Kestrav WebView Host',
              'parent_style': lambda style: style & 0x40000000 and style & 0x02000000},
             {'call': 'put_Bounds', 'bounds': [0, 0, 1200, 800]},
             {'call': 'put_IsVisible', 'value': True}] +
            [{'call': 'settings', 'name': name, 'value': value} for name, value in settings] +
            [{'call': 'add_NavigationStarting'},
             {'call': 'AddScriptToExecuteOnDocumentCreated',
              'script': has('window.chrome.webview.postMessage')},
             {'call': 'AddScriptToExecuteOnDocumentCreated', 'script': has("'isKestrav'")},
             {'call': 'AddScriptToExecuteOnDocumentCreated', 'script': key_script},
             filter_call('http://kestrav.*'),
             filter_call('http://ipc.*'),
             {'call': 'Navigate', 'uri': hosted + '/'},
             {'event': 'NavigationStarting', 'cancelled': False}])


UNRESPONSIVE = {'do': 'render_process_unresponsive'}


def dialog(message, reload, other):
    return {'title': 'Quorvel', 'texts': [message, has('')],
            'buttons': [{'label': reload}, {'label': other}]}


QUESTION_DIALOG = dialog('The page is not responding', 'Reload', 'Wait')
GAVE_UP_DIALOG = dialog('The page keeps stopping', 'Reload', 'Close')


def reloads(count):
    """The host reloaded exactly `count` times."""
    def check(entries):
        made = sum(1 for e in entries if e.get('call') == 'Reload')
        return None if made == count else 'the host reloaded %d times, expected %d' % (made, count)
    return check


def scenarios(hosted):
    return {
        # The default: creation, the asset scheme and the bridge's answers over both forms.
        'exchange': {
            'steps': [
                asset('/'),
                asset('/no/such/asset.js'),
                ipc('plugin%3Awindow%7Ctitle'),
                message('plugin:window|title'),
                ipc('hello'),
                message('hello'),
                ipc('hello', method='OPTIONS', body=None),
                ipc('hello', method='GET', body=None),
                CLOSE,
            ],
            'expect': creation(hosted) + [
                answer(200, [['Access-Control-Allow-Origin', hosted],
                             ['Content-Type', 'text/html'],
                             ['Content-Security-Policy', matches(r"script-src [^;]*'sha256-")]],
                       matches(r'(?i)^<!doctype html>')),
                # Every path that reaches the asset scheme gets the redirect page.
                answer(200, body=matches(r'(?i)^<!doctype html>')),
                # A request with the right key reads its body, once the bridge asks for it.
                {'event': 'WebResourceRequested', 'id': 2},
                {'event': 'content read', 'id': 2, 'got': 2},
                answer(200, IPC_HEADERS('error'), json.dumps(REFUSED_TITLE)),
                {'call': 'ExecuteScript', 'script': has(json.dumps(REFUSED_TITLE))},
                answer(200, IPC_HEADERS('error'), json.dumps(HELLO_NOT_FOUND)),
                {'call': 'ExecuteScript', 'script': has(json.dumps(HELLO_NOT_FOUND))},
                answer(200, [['Access-Control-Allow-Headers', '*'],
                             ['Access-Control-Allow-Origin', '*'],
                             ['Access-Control-Expose-Headers', 'Kestrav-Response']], ''),
                answer(405, body='only POST and OPTIONS are allowed'),
                {'event': 'user closes the window'},
                # Closed while the window it sits in still exists.
                {'call': 'Controller.Close', 'parent_exists': True},
            ],
            'exit': 0,
        },
        # A request and a message with the wrong key: no answer of the bridge, one line each on
        # standard error; the host ends the request with its plain 500 (a request left open
        # stays pending in the engine), keeps nothing of it, and never reads its body.
        'wrong_key': {
            'steps': [ipc('hello', key='x' * 20, wait=False), message('hello', key='x' * 20,
                                                                     wait=False),
                      asset('/'), CLOSE],
            'expect': [{'event': 'WebResourceRequested', 'id': 0},
                       {'call': 'put_Response', 'id': 0, 'status': 500,
                        'body': 'the request was not answered'},
                       {'call': 'Deferral.Complete', 'id': 0, 'result': 0},
                       {'event': 'request released', 'id': 0},
                       {'step': 2}],
            'absent': [{'call': 'ExecuteScript'}, {'event': 'content read', 'id': 0}],
            'exit': 0,
            'stderr': [KEY_MISMATCH, KEY_MISMATCH],
        },
        # The engine's windows take the shell's drop target; moving the window is told to the
        # engine; the page asks for a new window (handled, nothing made), then calls
        # window.close(): the host child goes, the window stays, and closing it ends the
        # program with 0.
        'page_events': {
            'steps': [{'do': 'drop_targets'}, {'do': 'move_main_window'},
                      {'do': 'new_window', 'uri': 'https://example.com/'},
                      {'do': 'window_close'}, CLOSE],
            'expect': [
                # The shell's drop target holds the engine's windows made after the web view.
                {'event': 'content window made'},
                {'event': 'drop targets', 'windows': [
                    {'class': 'Kestrav WebView Host', 'drop_target': 'other'},
                    {'class': 'Stand-in WebView2 content', 'drop_target': 'other'}]},
                {'event': 'user moves the window'},
                {'call': 'NotifyParentWindowPositionChanged'},
                {'event': 'NewWindowRequested', 'handled': True, 'new_window_set': False},
                       {'call': 'Controller.Close'},
                       {'event': 'WindowCloseRequested'},
                       {'event': 'user closes the window', 'exists': True, 'child_windows': 0}],
            'exit': 0,
        },
        # The page lets go of a request the host has deferred: that request is dropped with one
        # line, and the program goes on answering. The host learns of it only when it completes
        # the request, after its answer.
        'abandoned': {
            'late': [0],
            'steps': [asset('/', abandon=True), asset('/'), CLOSE],
            'expect': [{'event': 'request abandoned', 'id': 0},
                       {'call': 'Deferral.Complete', 'id': 0},
                       {'call': 'put_Response', 'id': 1, 'status': 200},
                       {'call': 'Deferral.Complete', 'id': 1, 'result': 0},
                       {'event': 'user closes the window'}],
            'exit': 0,
            'stderr': [matches(r'^web resource request dropped: ')],
        },
        # A request whose body stream fails midway is refused, never taken for a shorter body;
        # one the host cannot defer is answered at once, so that it never goes on to the
        # network with its invoke key.
        'request_faults': {
            'steps': [ipc('hello', body='{"a":1}', read_fails_after=3),
                      ipc('hello', deferral_fails=True), CLOSE],
            'expect': [
                {'event': 'content read failed', 'id': 0, 'after': 3},
                {'call': 'put_Response', 'id': 0, 'status': 500,
                 'body': matches(r'^cannot read the request body: ')},
                {'call': 'GetDeferral', 'id': 1, 'result': 'failed'},
                {'call': 'put_Response', 'id': 1, 'status': 500,
                 'body': matches(r'^the request cannot be held for its answer: ')},
                {'event': 'request ended', 'id': 1, 'answered': True},
                {'event': 'user closes the window'},
            ],
            'absent': [{'call': 'ExecuteScript'}],
            'exit': 0,
        },
        # A request without a content stream: a body it declared (a JSON type, a length) was
        # lost on the way, as some runtimes lose it after a CORS preflight, and is refused
        # rather than run as empty arguments; one declared empty, or bytes without a length
        # (an empty byte payload comes so), is the empty body it says. "echo" answers a JSON
        # body as it came.
        'body_withheld': {
            'program': 'test_host',
            'page': TEST_PAGE,
            'steps': [ipc('echo', body=None),
                      ipc('echo', body=None, content_type='application/octet-stream',
                          headers=[['Content-Length', '5']]),
                      ipc('echo', body=None, headers=[['Content-Length', '0']]),
                      ipc('echo', body=None, content_type='application/octet-stream'), CLOSE],
            'expect': [answer(500, body='the request body did not reach the host'),
                       answer(500, body='the request body did not reach the host'),
                       answer(200, IPC_HEADERS('ok'), '{}'),
                       # Handed on as empty bytes: "echo" answers JSON only.
                       answer(200, IPC_HEADERS('error'), '"Command echo not found"')],
            'exit': 0,
        },
        # An answer the engine will not take (its response cannot be made, or put) becomes a
        # plain 500 saying so; either way the request is completed, once.
        'answer_faults': {
            'steps': [ipc('hello', response_creation_fails=True),
                      ipc('hello', put_response_fails=True), CLOSE],
            'expect': [
                {'call': 'CreateWebResourceResponse', 'result': 'failed'},
                {'call': 'put_Response', 'id': 0, 'status': 500,
                 'body': matches(r'^the answer cannot be sent: ')},
                {'call': 'Deferral.Complete', 'id': 0, 'result': 0},
                {'call': 'put_Response', 'id': 1, 'result': 'failed'},
                {'call': 'put_Response', 'id': 1, 'status': 500,
                 'body': matches(r'^the answer cannot be sent: ')},
                {'call': 'Deferral.Complete', 'id': 1, 'result': 0},
                {'event': 'user closes the window'},
            ],
            'exit': 0,
            'stderr': [matches(r'^web resource request dropped: cannot answer it: ')] * 2,
        },
        # Requests still waiting for their answers when the page closes the web view, or when
        # the program ends, are completed with the plain 500 before the controller closes; the
        # answers that come later are dropped. At the end the controller closes while the
        # window it sits in still exists.
        'pending_at_close': {
            'program': 'test_host',
            'page': TEST_PAGE,
            'steps': [ipc('answer_later', body='{"ms":3000}', wait=False),
                      {'do': 'window_close'}, CLOSE],
            'expect': [{'event': 'WebResourceRequested', 'id': 0},
                       {'call': 'put_Response', 'id': 0, 'status': 500,
                        'body': 'the request was not answered'},
                       {'call': 'Deferral.Complete', 'id': 0, 'result': 0},
                       {'call': 'Controller.Close'},
                       {'event': 'WindowCloseRequested'}],
            'exit': 0,
        },
        'pending_at_exit': {
            'program': 'test_host',
            'page': TEST_PAGE,
            'steps': [ipc('answer_later', body='{"ms":3000}', wait=False), CLOSE],
            'expect': [{'event': 'WebResourceRequested', 'id': 0},
                       {'event': 'user closes the window'},
                       {'call': 'put_Response', 'id': 0, 'status': 500,
                        'body': 'the request was not answered'},
                       {'call': 'Deferral.Complete', 'id': 0, 'result': 0},
                       {'call': 'Controller.Close', 'parent_exists': True}],
            'exit': 0,
        },
        # An answer made after the page has started to leave its document, as a refusal is, at
        # once: the engine would run it in the document it loads, so it waits; a commit drops
        # it, and nothing of the old document reaches the new one. The new document's own
        # requests are answered.
        'answer_while_leaving': {
            'steps': [{'do': 'navigation_starting', 'uri': hosted + '/next'},
                      message('plugin:window|title', wait=False),
                      {'do': 'content_loading', 'uri': hosted + '/next'},
                      {'do': 'navigation_completed'},
                      message('plugin:window|title', callback=31, error=32), CLOSE],
            'expect': [{'event': 'NavigationStarting', 'uri': hosted + '/next'},
                       {'event': 'ContentLoading', 'uri': hosted + '/next'},
                       {'call': 'ExecuteScript', 'script': has('runCallback(32, ')},
                       {'event': 'user closes the window'}],
            'absent': [{'call': 'ExecuteScript', 'script': has('runCallback(22, ')}],
            'exit': 0,
        },
        # A navigation that ends without a new document (a 204, a download, a failure) leaves
        # the old one in place: it gets its answer once the navigation has ended.
        'answer_while_not_leaving': {
            'steps': [{'do': 'navigation_starting', 'uri': hosted + '/no-content'},
                      message('plugin:window|title', wait=False),
                      {'do': 'navigation_completed', 'success': False}, CLOSE],
            'expect': [{'event': 'NavigationStarting', 'uri': hosted + '/no-content'},
                       {'do': 'navigation_completed'},
                       {'call': 'ExecuteScript',
                        'script': has('runCallback(22, ' + json.dumps(REFUSED_TITLE))},
                       {'event': 'user closes the window'}],
            'exit': 0,
        },
        # A page whose navigation hangs keeps asking: past the view's bound on the scripts that
        # wait for a navigation, none of the leaving document's answers is kept, nor run when
        # the navigation ends without a new document; the next question is answered.
        'answers_past_the_bound': {
            'steps': [{'do': 'navigation_starting', 'uri': hosted + '/no-content'}] +
                     [message('plugin:window|title', callback=41, error=42, wait=False)] * 4097 +
                     [{'do': 'navigation_completed', 'success': False},
                      message('plugin:window|title', callback=31, error=32), CLOSE],
            'expect': [{'event': 'NavigationStarting', 'uri': hosted + '/no-content'},
                       {'call': 'ExecuteScript', 'script': has('runCallback(32, ')},
                       {'event': 'user closes the window'}],
            'absent': [{'call': 'ExecuteScript', 'script': has('runCallback(42, ')}],
            'exit': 0,
        },
        # A redirect is the same navigation: an answer held from its first hop still runs in
        # the document that stays when the last hop brings none.
        'answer_across_redirect': {
            'steps': [{'do': 'navigation_starting', 'uri': hosted + '/hop'},
                      message('plugin:window|title', wait=False),
                      {'do': 'navigation_starting', 'uri': hosted + '/no-content',
                       'redirected': True},
                      {'do': 'navigation_completed', 'success': False}, CLOSE],
            'expect': [{'event': 'NavigationStarting', 'uri': hosted + '/hop',
                        'navigation_id': 2, 'redirected': False},
                       {'event': 'NavigationStarting', 'uri': hosted + '/no-content',
                        'navigation_id': 2, 'redirected': True},
                       {'call': 'ExecuteScript',
                        'script': has('runCallback(22, ' + json.dumps(REFUSED_TITLE))},
                       {'event': 'NavigationCompleted', 'navigation_id': 2},
                       {'event': 'user closes the window'}],
            'exit': 0,
        },
        # A test context (tests/e2e/bridge_host.cpp) that grants the event family to its page
        # and answers "large_result": a result over 8,192 bytes travels through the channel
        # fetch, and an emitted event reaches the page's listener, but not once the page has
        # left for another document: the listener's delivery is not evaluated in the new one,
        # and the old document's unfetched channel data is gone.
        'granted': {
            'program': 'test_host',
            'page': TEST_PAGE,
            'steps': [
                message('large_result', payload={'size': 9000},
                        capture=r"'Kestrav-Channel-Id': '([0-9]+)'"),
                ipc('plugin%3A__KESTRAV_CHANNEL__%7Cfetch', body='null',
                    headers=[['Kestrav-Channel-Id', '{capture}']]),
                message('plugin:event|listen', callback=31, error=32,
                        payload={'event': 'greeting', 'target': {'kind': 'Any'}, 'handler': 7}),
                message('plugin:event|emit', callback=41, error=42,
                        payload={'event': 'greeting', 'payload': 'hi'}),
                message('large_result', callback=61, error=62, payload={'size': 9000},
                        capture=r"'Kestrav-Channel-Id': '([0-9]+)'"),
                {'do': 'new_document', 'uri': TEST_PAGE + 'next.html'},
                message('plugin:event|emit', callback=51, error=52,
                        payload={'event': 'greeting', 'payload': 'late delivery'}),
                ipc('plugin%3A__KESTRAV_CHANNEL__%7Cfetch', body='null', callback='71', error='72',
                    headers=[['Kestrav-Channel-Id', '{capture}']]),
                CLOSE,
            ],
            'expect': [
                {'call': 'ExecuteScript', 'script': has('plugin:__KESTRAV_CHANNEL__|fetch')},
                {'call': 'put_Response', 'status': 200,
                 'headers': [['Kestrav-Response', 'ok'], ['Content-Type', 'application/json'],
                             ['Access-Control-Allow-Origin', '*'],
                             ['Access-Control-Expose-Headers', 'Kestrav-Response']],
                 'body_size': lambda size: size > 8192,
                 'body': matches(r'^\{"data":"x{9000}"\}$')},
                {'call': 'ExecuteScript', 'script': matches(r'\b31\b')},
                {'call': 'ExecuteScript', 'script': has('greeting')},
                {'event': 'ContentLoading', 'uri': TEST_PAGE + 'next.html'},
                {'call': 'ExecuteScript', 'script': matches(r'\b51\b')},
                answer(200, IPC_HEADERS('error'), '"data not found"'),
                {'event': 'user closes the window'},
            ],
            'absent': [{'call': 'ExecuteScript', 'script': has('late delivery')}],
            'exit': 0,
        },
        # The main frame's renderer exits, for each reason: the host reloads, and the new
        # document's bridge answers. A frame's renderer needs nothing. A fourth exit within the
        # minute gets the message instead of a reload; its "Reload" brings the page back.
        'renderer_exited': {
            'steps': [ipc('plugin%3Awindow%7Ctitle')] + [
                step for reason in ('crashed', 'terminated', 'out_of_memory') for step in (
                    {'do': 'render_process_exited', 'reason': reason},
                    ipc('plugin%3Awindow%7Ctitle'))] + [
                {'do': 'frame_render_process_exited'},
                {'do': 'render_process_exited', 'wait': False},
                {'do': 'dialog', 'press': 'Reload', 'wait': True},
                ipc('plugin%3Awindow%7Ctitle'), CLOSE],
            'expect': [answer(200, IPC_HEADERS('error'), json.dumps(REFUSED_TITLE))] + [
                entry for reason in (3, 2, 5) for entry in (
                    {'event': 'ProcessFailed', 'kind': 1, 'reason': reason},
                    {'call': 'Reload', 'uri': hosted + '/'},
                    {'event': 'ProcessFailed handled', 'dialogs': []},
                    {'event': 'ContentLoading', 'uri': hosted + '/'},
                    answer(200, IPC_HEADERS('error'), json.dumps(REFUSED_TITLE)))] + [
                {'event': 'ProcessFailed', 'kind': 3},
                {'event': 'ProcessFailed handled', 'dialogs': []},
                {'event': 'ProcessFailed', 'kind': 1},
                {'event': 'ProcessFailed handled', 'dialogs': [GAVE_UP_DIALOG]},
                {'event': 'user presses', 'label': 'Reload'},
                {'call': 'Reload'},
                {'event': 'ContentLoading', 'uri': hosted + '/'},
                answer(200, IPC_HEADERS('error'), json.dumps(REFUSED_TITLE)),
                {'event': 'user closes the window'}],
            'checks': [reloads(4)],
            'exit': 0,
        },
        # A request the lost document left waiting gets the plain 500 at once, and its late
        # answer reaches nobody; the new document's requests are answered.
        # The same when the browser process goes, the answers coming to the new web view.
        **{fault + '_exited_pending': {
            'program': 'test_host',
            'page': TEST_PAGE,
            'steps': [ipc('answer_later', body='{"ms":3000}', wait=False),
                      {'do': step}, ipc('hello'), CLOSE],
            'expect': [{'event': 'WebResourceRequested', 'id': 0},
                       {'event': 'ProcessFailed', 'kind': kind},
                       {'call': 'put_Response', 'id': 0, 'status': 500,
                        'body': 'the request was not answered'},
                       {'call': 'Deferral.Complete', 'id': 0, 'result': 0},
                       recovered,
                       {'event': 'ContentLoading'},
                       {'call': 'put_Response', 'id': 1, 'status': 200},
                       {'event': 'user closes the window'}],
            'exit': 0,
        } for fault, step, kind, recovered in (
            ('renderer', 'render_process_exited', 1, {'call': 'Reload'}),
            ('browser', 'browser_process_exited', 0, {'call': 'Navigate', 'uri': TEST_PAGE}))},
        # The browser process goes: the host closes what is left, makes the environment and the
        # controller anew as at start-up (the same data folder, options, settings, scripts and
        # filters), goes to the hosted address, and the new document's bridge answers.
        'browser_exited': {
            'steps': [ipc('plugin%3Awindow%7Ctitle'), {'do': 'browser_process_exited'},
                      ipc('plugin%3Awindow%7Ctitle'), CLOSE],
            'expect': creation(hosted) + [
                answer(200, IPC_HEADERS('error'), json.dumps(REFUSED_TITLE)),
                {'event': 'ProcessFailed', 'kind': 0},
                {'event': 'BrowserProcessExited'},
                {'call': 'Controller.Close'}] + creation(hosted) + [
                {'event': 'ContentLoading', 'uri': hosted + '/'},
                answer(200, IPC_HEADERS('error'), json.dumps(REFUSED_TITLE)),
                {'event': 'user closes the window'},
                {'call': 'Controller.Close', 'parent_exists': True}],
            'absent': [{'result': 'browser gone'}, {'result': 'closed'}],
            'exit': 0,
        },
        # A hung page is asked about once, however often the engine tells; "Wait" (Escape)
        # leaves it alone for a while, unless it answers meanwhile; "Reload" (Enter, on the
        # button that has the focus) brings a new document with a working bridge; the window
        # still closes with 0 while the question is open.
        'unresponsive': {
            'steps': [UNRESPONSIVE] * 3 + [
                {'do': 'dialog', 'key': 'escape'}, UNRESPONSIVE,
                message('plugin:window|title'), UNRESPONSIVE,
                {'do': 'dialog', 'key': 'return', 'wait': True},
                ipc('plugin%3Awindow%7Ctitle'), UNRESPONSIVE, CLOSE],
            'expect': [{'event': 'ProcessFailed handled', 'dialogs': [QUESTION_DIALOG]}] * 3 + [
                {'event': 'user presses key', 'key': 'escape', 'focus': 'Reload'},
                {'event': 'ProcessFailed handled', 'dialogs': []},
                {'call': 'ExecuteScript', 'script': has(json.dumps(REFUSED_TITLE))},
                {'event': 'ProcessFailed handled', 'dialogs': [QUESTION_DIALOG]},
                {'event': 'user presses key', 'key': 'return', 'focus': 'Reload'},
                {'call': 'Reload'},
                {'event': 'ContentLoading', 'uri': hosted + '/'},
                answer(200, IPC_HEADERS('error'), json.dumps(REFUSED_TITLE)),
                {'event': 'ProcessFailed handled', 'dialogs': [QUESTION_DIALOG]},
                {'event': 'user closes the window'}],
            'checks': [reloads(1)],
            'exit': 0,
        },
        # A runtime before the source kinds: the host falls back to the first filter call.
        'without_source_kinds': {
            'environment': {'KESTRAV_STANDIN_RUNTIME': 'without-source-kinds'},
            'steps': [ipc('hello'), CLOSE],
            'expect': [
                {'call': 'AddWebResourceRequestedFilter', 'uri': 'http://kestrav.*', 'context': 0},
                {'call': 'AddWebResourceRequestedFilter', 'uri': 'http://ipc.*', 'context': 0},
                answer(200, IPC_HEADERS('error'), json.dumps(HELLO_NOT_FOUND)),
            ],
            'absent': [{'call': 'AddWebResourceRequestedFilterWithRequestSourceKinds'}],
            'exit': 0,
        },
        # Creation failures with a runtime present: no missing-runtime dialog (the presence
        # query passed), the start-up report and 101.
        **{mode.replace('-', '_'): {
            'environment': {'KESTRAV_STANDIN_RUNTIME': mode},
            'steps': [],
            'expect': [{'event': 'environment refused', 'mode': mode}],
            'absent': [{'call': 'CreateCoreWebView2Controller'}],
            'exit': 101,
            'stderr': startup_report('cannot create the WebView2 environment: '),
        } for mode in ('folder-in-use', 'older-than-minimum')},
        # Only opaque or fully transparent default backgrounds are taken: a translucent
        # window's web view fails to be made.
        'translucent_background': {
            'program': 'test_host',
            'page': TEST_PAGE,
            'arguments': ['translucent-background'],
            'steps': [],
            'expect': [{'call': 'put_DefaultBackgroundColor', 'color': [32, 64, 96, 128],
                        'result': 'E_INVALIDARG'}],
            'absent': [{'call': 'Navigate'}],
            'exit': 101,
            'stderr': startup_report("cannot apply the web view's settings: "),
        },
        # The same context with the https form of the shell's schemes: the filters, the start
        # of the addresses the host intercepts, and the answers follow it.
        'https_scheme': {
            'program': 'test_host',
            'page': TEST_PAGE,
            'arguments': ['https-scheme'],
            'steps': [ipc('hello', scheme='https'), CLOSE],
            'expect': [
                filter_call('https://kestrav.*'),
                filter_call('https://ipc.*'),
                {'call': 'Navigate', 'uri': TEST_PAGE},
                answer(200, IPC_HEADERS('error'), json.dumps(HELLO_NOT_FOUND)),
            ],
            'exit': 0,
        },
    }


def deferral_failures(entries):
    """Every deferral the host took is completed once, by the time the controller closes."""
    took = any(e.get('call') == 'GetDeferral' and 'result' not in e for e in entries)
    counts = [e for e in entries if e.get('event') == 'deferrals']
    if took and not counts:
        return ['deferrals taken, but the controller never closed to account for them']
    return ['deferrals left open %r, completed twice %r' % (e['open'], e['completed_twice'])
            for e in counts if e['open'] or e['completed_twice']]


def run(args):
    hosted = args.hosted_url.rstrip('/')
    scenario = scenarios(hosted)[args.scenario]
    os.makedirs(args.out, exist_ok=True)
    transcript = os.path.join(args.out, 'transcript.jsonl')
    steps_file = os.path.join(args.out, 'scenario-%s.json' % args.scenario)
    page = scenario.get('page', hosted + '/')
    origin = page.rstrip('/')
    steps = json.loads(json.dumps(scenario['steps']).replace('{origin}', origin))
    with open(steps_file, 'w') as out:
        json.dump(steps, out)
    if os.path.exists(transcript):
        os.remove(transcript)
    env = standin_environment(args.runtime, transcript, 60,
                              KESTRAV_STANDIN_SCENARIO=wine_path(steps_file),
                              **scenario.get('environment', {}))
    started = time.monotonic()
    try:
        command = [args.exe] if scenario.get('program') != 'test_host' else \
            [args.test_host, page] + scenario.get('arguments', [])
        program = subprocess.run(['bash', RUN_IN_WINE] + command,
                                 env=env, capture_output=True, text=True, timeout=90)
    except subprocess.TimeoutExpired:
        program = subprocess.CompletedProcess(args.exe, -1, '', 'timed out after 90 s\n')
    seconds = time.monotonic() - started
    entries = Transcript(transcript).read()

    failures = []
    position = 0
    for expected in scenario['expect']:
        found = next((i for i in range(position, len(entries)) if match(expected, entries[i])),
                     None)
        if found is None:
            failures.append('missing (in order): %r' % (expected,))
        else:
            position = found + 1
    for unwanted in scenario.get('absent', []):
        if any(match(unwanted, entry) for entry in entries):
            failures.append('present: %r' % (unwanted,))
    failures += deferral_failures(entries)
    failures += ['answer put after its request ended: %r' % (entry,)
                 for entry in entries if entry.get('call') == 'put_Response' and entry.get('late')
                 and entry.get('id') not in scenario.get('late', [])]
    for check in scenario.get('checks', []):
        problem = check(entries)
        if problem:
            failures.append(problem)
    if program.returncode != scenario['exit']:
        failures.append('exit status %d, expected %d' % (program.returncode, scenario['exit']))
    stderr_lines = [line for line in program.stderr.splitlines() if line.strip()]
    if not match(scenario.get('stderr', []), stderr_lines):
        failures.append('standard error %r, expected %r' % (stderr_lines,
                                                            scenario.get('stderr', [])))

    navigate = next((e for e in entries if e.get('call') == 'Navigate'), None)
    print('%s: %.1f s under Wine; process start to Navigate: %s ms' % (
        args.scenario, seconds, navigate['process_age_ms'] if navigate else '-'))
    for entry in entries:
        if entry.get('event') == 'request ended':
            print('request %d ended (answered: %s) %.0f us after it was handed to the host' % (
                entry['id'], entry['answered'], entry['answer_us']))
    if failures:
        print('transcript: ' + transcript)
        for failure in failures:
            print('FAILED: ' + failure)
        return 1
    return 0


def main():
    parser = argparse.ArgumentParser()
    for name in ('exe', 'test-host', 'runtime', 'out', 'hosted-url', 'scenario'):
        parser.add_argument('--' + name, required=True)
    return run(parser.parse_args())


if __name__ == '__main__':
    sys.exit(main())
