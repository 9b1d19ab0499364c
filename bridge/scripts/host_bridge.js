// The engine's host-message channel as the page bridge sends on it.
;(function () {
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({ postMessage: (s) => __RAW_post_message_function__(s) })
  })
})()
