// The pattern record, frozen all the way down so page script cannot change how messages travel.
;(function () {
  function deepFreeze(object) {
    for (const key of Reflect.ownKeys(object)) {
      const value = object[key]
      if (value !== null && typeof value === 'object') {
        deepFreeze(value)
      }
    }
    return Object.freeze(object)
  }

  Object.defineProperty(window.__KESTRAV_INTERNALS__, '__KESTRAV_PATTERN__', {
    value: deepFreeze(__TEMPLATE_pattern__)
  })
})()
