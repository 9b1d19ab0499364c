// A press on an element marked as a drag region moves the window; a double press toggles
// maximisation. Only the marked element itself counts, not its children.
;(function () {
  const attribute = 'data-kestrav-drag-region'
  document.addEventListener('mousedown', (event) => {
    const element = event.target
    if (
      !(element instanceof Element) ||
      !element.hasAttribute(attribute) ||
      element.getAttribute(attribute) === 'false' ||
      event.button !== 0 ||
      (event.detail !== 1 && event.detail !== 2)
    ) {
      return
    }
    event.preventDefault()
    event.stopImmediatePropagation()
    const cmd =
      event.detail === 2
        ? 'plugin:window|internal_toggle_maximize'
        : 'plugin:window|start_dragging'
    window.__KESTRAV_INTERNALS__.invoke(cmd)
  })
})()
