// The few things SDL2 does not offer for X11 windows. Every call is harmless
// on other video drivers (it does nothing and says so).
#pragma once

#include <SDL_video.h>

namespace platform::sdl {

// Sets the window's WM_CLASS (instance and class name both className), as
// desktop tools know windows by. False when the window is not on X11.
bool SetX11WindowClass(SDL_Window* window, const char* className);

// The connection to the X server that shows the window.
struct X11Connection {
  void* display = nullptr;  // Xlib's Display
  int fd = -1;              // readable when the server has sent something
};
// False when the window is not on X11.
bool X11ConnectionOf(SDL_Window* window, X11Connection& connection);

// Sends what Xlib holds back and tells whether events already wait in
// Xlib's queue or on the socket. Never blocks. Before sleeping on the
// socket, this must be false, or events read into the queue would wait
// unseen.
bool X11EventsWaiting(const X11Connection& connection);

}  // namespace platform::sdl
