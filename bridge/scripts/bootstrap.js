// First of the shell's scripts in every document: marks the page and creates the bridge object.
;(function () {
  Object.defineProperty(window, 'isKestrav', { value: true })
  if (!window.__KESTRAV_INTERNALS__) {
    Object.defineProperty(window, '__KESTRAV_INTERNALS__', { value: { plugins: {} } })
  }
})()
