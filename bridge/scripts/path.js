// Path constants of the platform the shell runs on.
;(function () {
  Object.defineProperty(window.__KESTRAV_INTERNALS__.plugins, 'path', {
    value: { sep: __TEMPLATE_sep__, delimiter: __TEMPLATE_delimiter__ }
  })
})()
