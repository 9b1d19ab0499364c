// The bridge's postMessage: sends one request to the native side, by the request form while it
// works in this document and by the host-message form after it has failed once.
;(function () {
  // Outside postMessage so that the function's source text does not show the key.
  const __KESTRAV_INVOKE_KEY__ = __TEMPLATE_invoke_key__
  const processIpcMessage = __RAW_process_ipc_message_fn__
  const internals = window.__KESTRAV_INTERNALS__
  let requestFormFailed = false

  function readBody(response) {
    const contentType = (response.headers.get('Content-Type') || '').split(',')[0]
    switch (contentType) {
      case 'application/json':
        return response.json()
      case 'text/plain':
        return response.text()
      default:
        return response.arrayBuffer()
    }
  }

  function sendRequestForm(message) {
    const { cmd, callback, error, payload, options } = message
    const { contentType, data } = processIpcMessage(payload)
    const ownHeaders = options && options.headers
    // A plain record unless the caller has headers of its own: it is what fetch reads fastest.
    let headers
    if (ownHeaders) {
      headers = new Headers(ownHeaders)
      headers.set('Content-Type', contentType)
      headers.set('Kestrav-Callback', callback)
      headers.set('Kestrav-Error', error)
      headers.set('Kestrav-Invoke-Key', __KESTRAV_INVOKE_KEY__)
    } else {
      headers = {
        'Content-Type': contentType,
        'Kestrav-Callback': String(callback),
        'Kestrav-Error': String(error),
        'Kestrav-Invoke-Key': __KESTRAV_INVOKE_KEY__
      }
    }
    let handlerId = error
    fetch(internals.convertFileSrc(cmd, 'ipc'), { method: 'POST', body: data, headers })
      .then((response) => {
        if (response.headers.get('Kestrav-Response') === 'ok') {
          handlerId = callback
        }
        return readBody(response)
      })
      .then(
        (value) => internals.runCallback(handlerId, value),
        (failure) => {
          console.warn(
            'IPC custom protocol failed, Kestrav will now use the postMessage interface instead',
            failure
          )
          requestFormFailed = true
          sendMessage(message)
        }
      )
  }

  function sendMessageForm(message) {
    const { cmd, callback, error, payload, options } = message
    const { data } = processIpcMessage({
      cmd,
      callback,
      error,
      options: { ...options, customProtocolIpcBlocked: requestFormFailed },
      payload,
      __KESTRAV_INVOKE_KEY__
    })
    window.ipc.postMessage(data)
  }

  function sendMessage(message) {
    if (requestFormFailed) {
      sendMessageForm(message)
    } else {
      sendRequestForm(message)
    }
  }

  Object.defineProperty(internals, 'postMessage', { value: sendMessage })
})()
