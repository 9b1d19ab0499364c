// Host-message channel of WebKit: a script message handler registered by the web-view layer.
;(function () {
  const handlerName = __TEMPLATE_message_handler__
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({
      postMessage: (s) => window.webkit.messageHandlers[handlerName].postMessage(s)
    })
  })
})()
