// The bridge's own members: addresses of the custom schemes, the callback registry and invoke.
;(function () {
  const internals = window.__KESTRAV_INTERNALS__
  const protocolScheme = __TEMPLATE_protocol_scheme__
  // Engines that cannot serve custom schemes reach them as hosts of the protocol scheme.
  const schemesAsHosts = __TEMPLATE_schemes_as_hosts__
  const loopbackHost = __TEMPLATE_loopback_host__

  function convertFileSrc(filePath, protocol = 'asset') {
    const path = encodeURIComponent(filePath)
    return schemesAsHosts
      ? `${protocolScheme}://${protocol}.${loopbackHost}/${path}`
      : `${protocol}://${loopbackHost}/${path}`
  }

  const callbacks = new Map()

  // One array for every draw: invoke draws two ids per call, and each new array is garbage.
  const idSource = new Uint32Array(1)
  function randomId() {
    return window.crypto.getRandomValues(idSource)[0]
  }

  function unregisterCallback(id) {
    callbacks.delete(id)
  }

  function transformCallback(callback, once = false) {
    const id = randomId()
    callbacks.set(id, (data) => {
      if (once) {
        unregisterCallback(id)
      }
      return callback ? callback(data) : undefined
    })
    return id
  }

  function runCallback(id, data) {
    const callback = callbacks.get(id)
    if (!callback) {
      console.warn(
        `[KESTRAV] Couldn't find callback id ${id}. This can happen when the page is reloaded ` +
          'while a native asynchronous operation is still running.'
      )
      return undefined
    }
    return callback(data)
  }

  // Send steps that arrive before the pattern dispatch exists; with the usual script order this
  // never happens, so the queue is only a guard.
  const pendingSends = []
  let polling = false

  function runPendingSends() {
    if (!internals.ipc) {
      return false
    }
    while (pendingSends.length > 0) {
      pendingSends.shift()()
    }
    return true
  }

  function whenIpcExists(send) {
    if (internals.ipc) {
      send()
      return
    }
    pendingSends.push(send)
    if (polling) {
      return
    }
    polling = true
    if (!runPendingSends()) {
      const timer = setInterval(() => {
        if (runPendingSends()) {
          clearInterval(timer)
        }
      }, 50)
    }
  }

  function invoke(cmd, payload = {}, options) {
    return new Promise((resolve, reject) => {
      const callback = transformCallback((data) => {
        resolve(data)
        unregisterCallback(error)
      }, true)
      const error = transformCallback((data) => {
        reject(data)
        unregisterCallback(callback)
      }, true)
      whenIpcExists(() => {
        try {
          internals.ipc({ cmd, callback, error, payload, options })
        } catch (e) {
          unregisterCallback(callback)
          unregisterCallback(error)
          reject(e)
        }
      })
    })
  }

  const members = {
    convertFileSrc,
    transformCallback,
    unregisterCallback,
    runCallback,
    callbacks,
    invoke
  }
  for (const [name, value] of Object.entries(members)) {
    Object.defineProperty(internals, name, { value })
  }
})()
