/*
 * Reaches the Xlib display and window beneath an SDL window. Both functions that take a window go
 * through X11InfoOf first, so one on another driver gives false before any Xlib call.
 * X11EventsWaiting then works on the connection that X11ConnectionOf filled in.
 */
#include "host/sdl/sdl_x11.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace platform::sdl {
namespace {

bool X11InfoOf(SDL_Window* window, SDL_SysWMinfo& info) {
  // SDL checks this version before filling info, so it must be set first.
  SDL_VERSION(&info.version);
  return window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

bool SetX11WindowClass(SDL_Window* window, const char* className) {
  SDL_SysWMinfo info;
  if (!X11InfoOf(window, info)) return false;
  XClassHint* hint = XAllocClassHint();
  if (hint == nullptr) return false;
  // Xlib takes non-const strings but only reads them.
  hint->res_name = const_cast<char*>(className);
  hint->res_class = const_cast<char*>(className);
  XSetClassHint(info.info.x11.display, info.info.x11.window, hint);
  // Frees only the hint structure; className stays the caller's.
  XFree(hint);
  XFlush(info.info.x11.display);
  return true;
}

bool X11ConnectionOf(SDL_Window* window, X11Connection& connection) {
  SDL_SysWMinfo info;
  if (!X11InfoOf(window, info)) return false;
  // Borrowed from SDL: usable only while SDL keeps the display open.
  connection.display = info.info.x11.display;
  connection.fd = ConnectionNumber(info.info.x11.display);
  return true;
}

bool X11EventsWaiting(const X11Connection& connection) {
  if (connection.display == nullptr) return false;
  return XEventsQueued(static_cast<Display*>(connection.display), QueuedAfterFlush) > 0;
}

}  // namespace platform::sdl
