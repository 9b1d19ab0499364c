// Lets the page drop one of its event listeners.
;(function () {
  Object.defineProperty(window, '__KESTRAV_EVENT_PLUGIN_INTERNALS__', {
    value: { unregisterListener: __RAW_unregister_listener_function__ }
  })
})()
