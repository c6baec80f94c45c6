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

DeleteWindowProtocol DeleteWindowProtocol::Of(Display* display) {
  char* names[] = {const_cast<char*>("WM_PROTOCOLS"), const_cast<char*>("WM_DELETE_WINDOW")};
  Atom atoms[2] = {None, None};
  XInternAtoms(display, names, 2, False, atoms);
  return {atoms[0], atoms[1]};
}

void DeleteWindowProtocol::AnnounceOn(Display* display, Window window) const {
  Atom protocols[] = {wmDeleteWindow};
  XSetWMProtocols(display, window, protocols, 1);
}

bool DeleteWindowProtocol::IsCloseRequest(const XClientMessageEvent& message) const {
  return wmProtocols != None && message.message_type == wmProtocols && message.format == 32 &&
         static_cast<Atom>(message.data.l[0]) == wmDeleteWindow;
}

void RequestActivation(Display* display, Window root, Window window, Window current) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 1;  // from an application
  event.xclient.data.l[1] = CurrentTime;
  event.xclient.data.l[2] = static_cast<long>(current);
  XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

bool Viewable(Display* display, Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

bool FocusIfViewable(Display* display, Window window) {
  if (!Viewable(display, window)) return false;
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  return true;
}

}  // namespace platform::x11
