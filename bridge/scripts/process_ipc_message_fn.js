function processIpcMessage(message) {
  // Binary payloads travel as they are, everything else as JSON text.
  if (message instanceof ArrayBuffer || ArrayBuffer.isView(message) || Array.isArray(message)) {
    return { contentType: 'application/octet-stream', data: message }
  }
  const data = JSON.stringify(message, (_key, value) => {
    if (value === null || typeof value !== 'object') {
      return value
    }
    if (value instanceof Map) {
      return Object.fromEntries(value.entries())
    }
    if (value instanceof Uint8Array) {
      return Array.from(value)
    }
    if (value instanceof ArrayBuffer) {
      return Array.from(new Uint8Array(value))
    }
    if ('__KESTRAV_TO_IPC_KEY__' in value) {
      return value.__KESTRAV_TO_IPC_KEY__()
    }
    return value
  })
  return { contentType: 'application/json', data }
}
