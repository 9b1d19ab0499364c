// Pattern dispatch: the pattern is read once, so later changes cannot redirect messages.
;(function () {
  const internals = window.__KESTRAV_INTERNALS__
  const pattern = internals.__KESTRAV_PATTERN__.pattern
  const dispatchers = {
    brownfield: (message) => internals.postMessage(message)
  }
  if (Object.hasOwn(dispatchers, pattern)) {
    Object.defineProperty(internals, 'ipc', { value: Object.freeze(dispatchers[pattern]) })
  }
})()
