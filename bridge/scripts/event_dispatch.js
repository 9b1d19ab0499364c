// Delivers one emitted event to the page listeners whose ids the native side selected.
;(function () {
  Object.defineProperty(window, '__internal_unstable_listeners_function_id__', {
    value: (eventData, ids) => {
      const table = window['__internal_unstable_listeners_object_id__']
      const listeners = table && table[eventData.event]
      if (!listeners) {
        return
      }
      for (const id of ids) {
        const record = listeners[id]
        if (record) {
          eventData.id = id
          window.__KESTRAV_INTERNALS__.runCallback(record.handlerId, eventData)
        }
      }
    }
  })
})()
