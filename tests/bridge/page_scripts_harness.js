// Runs the page bridge's initialization scripts in a fresh script context that stands in for a
// document, and checks what page script can observe. Usage: node page_scripts_harness.js FIXTURE
// where FIXTURE is the JSON file written by page_scripts_test.cpp.
'use strict'
const assert = require('node:assert/strict')
const fs = require('node:fs')
const vm = require('node:vm')

const fixture = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'))
const KEY = fixture.key

// Rejections that no page code handles are part of the behaviour under test (drag regions).
process.on('unhandledRejection', () => {})

// Errors thrown inside the page come from its own realm.
const isTypeError = (e) => e.name === 'TypeError'
const tick = (ms = 0) => new Promise((resolve) => setTimeout(resolve, ms))

function makePage(scripts) {
  const page = {
    fetches: [],
    warnings: [],
    errors: [],
    hostMessages: [],
    documentListeners: [],
    randomIds: [],
    // Answers each request-form POST; the default never answers.
    respond: () => new Promise(() => {})
  }
  const sandbox = {
    console: {
      warn: (...args) => page.warnings.push(args),
      error: (...args) => page.errors.push(args),
      log: () => {}
    },
    crypto: {
      getRandomValues: (array) => {
        array[0] = page.randomIds.length > 0 ? page.randomIds.shift() : (Math.random() * 2 ** 32) >>> 0
        return array
      }
    },
    fetch: (url, init) => {
      // Headers as fetch itself reads them, whether the bridge gave a record or a Headers.
      page.fetches.push({ url, init: { ...init, headers: new Headers(init.headers) } })
      return page.respond(url, init)
    },
    Headers,
    setInterval,
    clearInterval,
    setTimeout,
    document: {
      addEventListener: (type, listener) => page.documentListeners.push({ type, listener })
    },
    chrome: { webview: { postMessage: (s) => page.hostMessages.push(s) } },
    webkit: { messageHandlers: { ipc: { postMessage: (s) => page.hostMessages.push(s) } } }
  }
  const context = vm.createContext(sandbox)
  page.run = (code) => vm.runInContext(code, context)
  page.run('globalThis.window = globalThis; globalThis.Element = class Element {}')
  for (const script of scripts) {
    page.run(script)
  }
  page.internals = page.run('window.__KESTRAV_INTERNALS__')
  return page
}

function answer(status, headers, body) {
  return () => Promise.resolve(new Response(body, { status, headers }))
}

const tests = []
const test = (name, fn) => tests.push({ name, fn })

test('page globals resist assignment, redefinition and deletion', () => {
  const page = makePage(fixture.pages.linux)
  const readOnly = [
    ['window', 'isKestrav'],
    ['window', '__KESTRAV_INTERNALS__'],
    ['window', 'ipc'],
    ['window', '__KESTRAV_EVENT_PLUGIN_INTERNALS__'],
    ['window', '__internal_unstable_listeners_function_id__'],
    ['window.__KESTRAV_INTERNALS__', 'postMessage'],
    ['window.__KESTRAV_INTERNALS__', 'metadata'],
    ['window.__KESTRAV_INTERNALS__', '__KESTRAV_PATTERN__'],
    ['window.__KESTRAV_INTERNALS__', 'ipc'],
    ['window.__KESTRAV_INTERNALS__', 'convertFileSrc'],
    ['window.__KESTRAV_INTERNALS__', 'transformCallback'],
    ['window.__KESTRAV_INTERNALS__', 'unregisterCallback'],
    ['window.__KESTRAV_INTERNALS__', 'runCallback'],
    ['window.__KESTRAV_INTERNALS__', 'callbacks'],
    ['window.__KESTRAV_INTERNALS__', 'invoke'],
    ['window.__KESTRAV_INTERNALS__.plugins', 'path']
  ]
  for (const [owner, name] of readOnly) {
    const where = `${owner}.${name}`
    const before = page.run(where)
    assert.notEqual(before, undefined, where)
    page.run(`${where} = 'changed'`)
    assert.throws(() => page.run(`'use strict'; ${where} = 'changed'`), isTypeError, where)
    assert.throws(() => page.run(`Object.defineProperty(${owner}, '${name}', { value: 1 })`), isTypeError, where)
    assert.equal(page.run(`delete ${where}`), false, where)
    assert.equal(page.run(where), before, where)
    assert.equal(page.run(`Object.keys(${owner}).includes('${name}')`), false, `${where} is enumerable`)
  }
  assert.equal(page.run('window.isKestrav'), true)
  assert.equal(page.run("typeof window.__KESTRAV_INTERNALS__.invoke"), 'function')
  // The writable ones.
  page.run("window.__KESTRAV_INTERNALS__.metadata.currentWindow.label = 'other'")
  assert.equal(page.run('window.__KESTRAV_INTERNALS__.metadata.currentWindow.label'), 'other')
  page.run('window.__KESTRAV_EVENT_PLUGIN_INTERNALS__.unregisterListener = 1')
  assert.equal(page.run('window.__KESTRAV_EVENT_PLUGIN_INTERNALS__.unregisterListener'), 1)
  page.run('window.__KESTRAV_INTERNALS__.plugins = { mine: true }')
  assert.equal(page.run('window.__KESTRAV_INTERNALS__.plugins.mine'), true)
})

test('metadata, path constants and the frozen pattern and dispatch', () => {
  for (const [name, sep, delimiter] of [['linux', '/', ':'], ['windows', '\\', ';']]) {
    const page = makePage(fixture.pages[name])
    const internals = page.internals
    assert.equal(internals.metadata.currentWindow.label, 'main')
    assert.equal(internals.metadata.currentWebview.label, 'main')
    assert.equal(internals.plugins.path.sep, sep)
    assert.equal(internals.plugins.path.delimiter, delimiter)
    assert.equal(internals.__KESTRAV_PATTERN__.pattern, 'brownfield')
    assert.ok(Object.isFrozen(internals.__KESTRAV_PATTERN__))
    assert.ok(Object.isFrozen(internals.ipc))
    assert.ok(Object.isFrozen(page.run('window.ipc')))
    assert.equal(page.run('Object.isFrozen(Object.prototype)'), false)
  }
  assert.equal(makePage(fixture.pages.frozenPrototype).run('Object.isFrozen(Object.prototype)'), true)
})

test('convertFileSrc gives the custom scheme addresses of the platform', () => {
  for (const [name, expected] of Object.entries(fixture.expect.schemes)) {
    const internals = makePage(fixture.pages[name]).internals
    assert.equal(internals.convertFileSrc('a b/c.png'), expected.asset + '/a%20b%2Fc.png', name)
    assert.equal(internals.convertFileSrc('plugin:window|close', 'ipc'), expected.ipc + '/plugin%3Awindow%7Cclose', name)
  }
})

test('callback registry: one-shot handlers, unknown ids warn once', () => {
  const page = makePage(fixture.pages.linux)
  const { internals } = page
  internals.runCallback(12345, 'x')
  assert.equal(page.warnings.length, 1)
  assert.match(page.warnings[0][0], /^\[KESTRAV\] Couldn't find callback id 12345\. \S.*reload/)

  const seen = []
  let registeredDuringCall
  const once = internals.transformCallback((data) => {
    registeredDuringCall = internals.callbacks.has(once)
    seen.push(data)
    return 'result'
  }, true)
  assert.equal(internals.runCallback(once, 1), 'result')
  assert.equal(registeredDuringCall, false)
  internals.runCallback(once, 2)
  assert.deepEqual(seen, [1])
  assert.equal(page.warnings.length, 2)

  const kept = internals.transformCallback((data) => seen.push(data))
  internals.runCallback(kept, 3)
  internals.runCallback(kept, 4)
  assert.deepEqual(seen, [1, 3, 4])
  internals.unregisterCallback(kept)
  assert.equal(internals.callbacks.has(kept), false)
  assert.equal(internals.runCallback(internals.transformCallback(), 5), undefined)
})

test('invoke sends the request form and settles from its answer', async () => {
  const page = makePage(fixture.pages.linux)
  const { internals } = page
  page.randomIds.push(7, 8)
  page.respond = answer(200, { 'Kestrav-Response': 'error', 'Content-Type': 'application/json' },
    '"Command plugin:window|title not allowed by ACL"')
  await assert.rejects(internals.invoke('plugin:window|title'), (e) => e === 'Command plugin:window|title not allowed by ACL')
  const { url, init } = page.fetches[0]
  assert.equal(url, fixture.expect.schemes.linux.ipc + '/plugin%3Awindow%7Ctitle')
  assert.equal(init.method, 'POST')
  assert.equal(init.body, '{}')
  assert.deepEqual(Object.fromEntries(init.headers), {
    'content-type': 'application/json',
    'kestrav-callback': '7',
    'kestrav-error': '8',
    'kestrav-invoke-key': KEY
  })
  assert.equal(internals.callbacks.size, 0)

  page.respond = answer(200, { 'Kestrav-Response': 'ok', 'Content-Type': 'application/json' }, '{"a":[1]}')
  assert.deepEqual(await internals.invoke('x', { b: 2 }, { headers: { 'X-Mine': '1', 'Kestrav-Callback': 'forged' } }), { a: [1] })
  const headers = page.fetches[1].init.headers
  assert.equal(headers.get('X-Mine'), '1')
  assert.notEqual(headers.get('Kestrav-Callback'), 'forged')
  assert.equal(page.fetches[1].init.body, '{"b":2}')
  assert.equal(internals.callbacks.size, 0)

  page.respond = answer(500, { 'Content-Type': 'text/plain' }, 'missing Origin header')
  await assert.rejects(internals.invoke('x'), (e) => e === 'missing Origin header')
  page.respond = answer(200, { 'Kestrav-Response': 'ok', 'Content-Type': 'application/octet-stream' }, new Uint8Array([1, 2]))
  const bytes = await internals.invoke('x')
  assert.deepEqual([...new Uint8Array(bytes)], [1, 2])
  // Neither a refusal nor a 500 answer is a failure of the request form.
  assert.equal(page.warnings.length, 0)
  assert.equal(page.hostMessages.length, 0)
})

test('the payload encoder', () => {
  const page = makePage(fixture.pages.linux)
  page.run(`window.__KESTRAV_INTERNALS__.invoke('x', {
    m: new Map([['a', 1]]), u: new Uint8Array([1, 2]), b: new Uint8Array([3, 4]).buffer,
    t: { __KESTRAV_TO_IPC_KEY__: () => 'own' }, n: null, s: 'text'
  })`)
  assert.equal(page.fetches[0].init.body, '{"m":{"a":1},"u":[1,2],"b":[3,4],"t":"own","n":null,"s":"text"}')
  assert.equal(page.fetches[0].init.headers.get('Content-Type'), 'application/json')
  for (const binary of ['new ArrayBuffer(2)', 'new Uint16Array(2)', 'new DataView(new ArrayBuffer(1))', '[1, 2]']) {
    page.run(`window.payload = ${binary}; window.__KESTRAV_INTERNALS__.invoke('x', window.payload)`)
    const sent = page.fetches[page.fetches.length - 1].init
    assert.equal(sent.headers.get('Content-Type'), 'application/octet-stream', binary)
    assert.equal(sent.body, page.run('window.payload'), binary)
  }
})

test('a failed request form falls back to the message form for the rest of the document', async () => {
  for (const [name, failure] of [['linux', () => Promise.reject(new TypeError('Load failed'))],
    ['windows', answer(200, { 'Kestrav-Response': 'ok', 'Content-Type': 'application/json' }, '{not json')]]) {
    const page = makePage(fixture.pages[name])
    const { internals } = page
    page.respond = failure
    page.randomIds.push(11, 12)
    const result = internals.invoke('plugin:window|title', { a: 1 }, { headers: { 'X-Mine': '1' } })
    await tick()
    await tick()
    assert.equal(page.warnings.length, 1, name)
    assert.equal(page.warnings[0][0], 'IPC custom protocol failed, Kestrav will now use the postMessage interface instead')
    assert.equal(page.hostMessages.length, 1, name)
    assert.deepEqual(JSON.parse(page.hostMessages[0]), {
      cmd: 'plugin:window|title',
      callback: 11,
      error: 12,
      options: { headers: { 'X-Mine': '1' }, customProtocolIpcBlocked: true },
      payload: { a: 1 },
      __KESTRAV_INVOKE_KEY__: KEY
    })
    internals.runCallback(11, 'answered')
    assert.equal(await result, 'answered')

    internals.invoke('next')
    assert.equal(page.fetches.length, 1, 'no second request-form send')
    assert.equal(JSON.parse(page.hostMessages[1]).options.customProtocolIpcBlocked, true)
    assert.equal(internals.postMessage.toString().includes(KEY), false)
  }
})

test('invoke waits for the pattern dispatch, polling every 50 ms', async () => {
  const page = makePage(fixture.pages.noDispatch)
  const { internals } = page
  const sent = []
  page.run('window').sent = (message) => sent.push(message)
  internals.invoke('first')
  internals.invoke('second')
  await tick(60)
  assert.equal(sent.length, 0)
  page.run('Object.defineProperty(window.__KESTRAV_INTERNALS__, "ipc", { value: (m) => window.sent(m) })')
  await tick(120)
  assert.deepEqual(sent.map((m) => m.cmd), ['first', 'second'])
  internals.invoke('third')
  assert.deepEqual(sent.map((m) => m.cmd), ['first', 'second', 'third'])
})

test('event listeners: listen snippet, emit function and unregisterListener', () => {
  const page = makePage(fixture.pages.linux)
  const { internals, run } = page
  const calls = []
  page.randomIds.push(...fixture.snippets.handlers)
  for (const _ of fixture.snippets.handlers) {
    internals.transformCallback((event) => calls.push(JSON.parse(JSON.stringify(event))))
  }
  for (const snippet of fixture.snippets.listen) {
    run(snippet)
  }
  run(fixture.snippets.emit)
  assert.deepEqual(calls, [
    { event: 'kestrav://resize', payload: { width: 10, height: 20 }, id: 0 },
    { event: 'kestrav://resize', payload: { width: 10, height: 20 }, id: 1 }
  ])
  // The table and its per-name objects are read-only and have no prototype.
  const table = `window['${fixture.snippets.tableName}']`
  run(`${table} = {}; ${table}['kestrav://resize'] = {}`)
  assert.equal(run(`Object.getPrototypeOf(${table}['kestrav://resize'])`), null)
  assert.deepEqual(run(`JSON.stringify(${table}['kestrav://resize'][1])`), JSON.stringify({ target: { kind: 'Any' }, handlerId: fixture.snippets.handlers[1] }))

  run("window.__KESTRAV_EVENT_PLUGIN_INTERNALS__.unregisterListener('kestrav://resize', 0)")
  assert.equal(internals.callbacks.has(fixture.snippets.handlers[0]), false)
  assert.notEqual(run(`${table}['kestrav://resize'][0]`), undefined, 'the record stays')
  calls.length = 0
  run(fixture.snippets.emit)
  assert.deepEqual(calls.map((c) => c.id), [1])
  assert.equal(page.warnings.length, 1, 'the dropped handler warns')

  // Ids without a record, and events nobody listens to, are skipped.
  run(fixture.snippets.emitUnknownId)
  run(fixture.snippets.emitOtherEvent)
  run("window.__KESTRAV_EVENT_PLUGIN_INTERNALS__.unregisterListener('nobody', 3)")
  assert.deepEqual(calls.map((c) => c.id), [1])
  assert.equal(page.warnings.length, 1)
  // Before any listen snippet ran there is no table at all.
  const fresh = makePage(fixture.pages.linux)
  fresh.run(fixture.snippets.emit)
  fresh.run("window.__KESTRAV_EVENT_PLUGIN_INTERNALS__.unregisterListener('kestrav://resize', 0)")
  assert.equal(fresh.warnings.length, 0)
})

test('drag regions: only the marked element itself, left button, single or double press', () => {
  const page = makePage(fixture.pages.linux)
  const listeners = page.documentListeners.filter((l) => l.type === 'mousedown')
  assert.equal(listeners.length, 1)
  const marked = page.run(`(() => { const e = new Element(); e.hasAttribute = (n) => n === 'data-kestrav-drag-region'; e.getAttribute = () => ''; return e })()`)
  const off = page.run(`(() => { const e = new Element(); e.hasAttribute = () => true; e.getAttribute = () => 'false'; return e })()`)
  const child = page.run(`(() => { const e = new Element(); e.hasAttribute = () => false; e.getAttribute = () => null; return e })()`)
  const press = (target, button, detail) => {
    const event = { target, button, detail, prevented: false, stopped: false }
    event.preventDefault = () => { event.prevented = true }
    event.stopImmediatePropagation = () => { event.stopped = true }
    listeners[0].listener(event)
    return event
  }
  const cases = [
    [marked, 0, 1, 'plugin%3Awindow%7Cstart_dragging'],
    [marked, 0, 2, 'plugin%3Awindow%7Cinternal_toggle_maximize'],
    [marked, 0, 3, null],
    [marked, 2, 1, null],
    [off, 0, 2, null],
    [child, 0, 2, null]
  ]
  for (const [target, button, detail, command] of cases) {
    const before = page.fetches.length
    const event = press(target, button, detail)
    const acted = page.fetches.length > before
    assert.equal(acted, command !== null, `${command} ${button} ${detail}`)
    assert.equal(event.prevented, acted)
    assert.equal(event.stopped, acted)
    if (command) {
      assert.equal(page.fetches[before].url, fixture.expect.schemes.linux.ipc + '/' + command)
      assert.equal(page.fetches[before].init.body, '{}')
    }
  }
})

;(async () => {
  let failed = 0
  for (const { name, fn } of tests) {
    try {
      await fn()
      console.log(`ok - ${name}`)
    } catch (e) {
      failed++
      console.log(`not ok - ${name}\n${e.stack}`)
    }
  }
  process.exit(failed === 0 ? 0 : 1)
})()
