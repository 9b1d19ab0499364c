/* Prints the X11 primary selection as UTF-8 text, as a program pasting it would get it; nothing
 * when no client owns it. Usage: x11_selection */

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <sys/select.h>

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "x11_selection: cannot open the display\n");
    return 1;
  }
  if (XGetSelectionOwner(display, XA_PRIMARY) == None) {
    XCloseDisplay(display);
    return 0;
  }
  Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom target = XInternAtom(display, "X11_SELECTION_TEXT", False);
  XConvertSelection(display, XA_PRIMARY, utf8, target, window, CurrentTime);
  XFlush(display);
  int status = 1;
  for (;;) {
    // The owner answers within milliseconds; a hung owner must not hang the caller.
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(ConnectionNumber(display), &ready);
    struct timeval wait = {5, 0};
    if (XPending(display) == 0 &&
        select(ConnectionNumber(display) + 1, &ready, NULL, NULL, &wait) <= 0) {
      fprintf(stderr, "x11_selection: no answer from the selection's owner\n");
      break;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != SelectionNotify) {
      continue;
    }
    if (event.xselection.property == None) {
      status = 0;  // the owner has no text
      break;
    }
    Atom type;
    int format;
    unsigned long count;
    unsigned long left;
    unsigned char* data = NULL;
    if (XGetWindowProperty(display, window, target, 0, 1 << 20, True, AnyPropertyType, &type,
                           &format, &count, &left, &data) == Success) {
      if (data != NULL && format == 8) {
        fwrite(data, 1, count, stdout);
      }
      status = 0;
    }
    XFree(data);
    break;
  }
  XCloseDisplay(display);
  return status;
}
