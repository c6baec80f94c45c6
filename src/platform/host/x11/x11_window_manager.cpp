#include "host/x11/x11_window_manager.h"

#include "host/x11/x11_checked_requests.h"

#include <X11/Xatom.h>

namespace platform::x11 {
namespace {

// The window a property of type WINDOW names, 0 when it names none or the
// window it is read from is gone.
Window WindowProperty(Display* display, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  Window value = 0;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
          Success &&
      type == XA_WINDOW && format == 32 && count == 1 && data != nullptr) {
    value = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data != nullptr) XFree(data);
  return value;
}

}  // namespace

bool WindowManagerRuns(Display* display, Window root) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;  // no client ever named the atom
  const Window named = WindowProperty(display, root, check);
  if (named == 0) return false;
  // The named window may be gone: its error is this check's, not the
  // caller's.
  CheckedRequests read(display);
  const Window itself = WindowProperty(display, named, check);
  return !read.AnyFailed() && itself == named;
}

}  // namespace platform::x11
