// The desktop a host shows its windows on, as a key: the scope in which the
// window directory (window_directory.h) lists classes, so that savers on the
// same desktop meet and savers on different ones never do. Each host takes
// the key of the display it uses.
#pragma once

#include <string>

namespace platform::desktop {

// The screen of an X display name: one key per server and screen
// ("x11::N.S"), whatever the server is called. "unix:N", ":N" and a name
// of this machine through TCP ("localhost:N", its host name, its
// addresses, "[::1]:N") are the same server, with or without the protocol
// Xlib is told to reach it by ("unix/:N", "tcp/localhost:N",
// "inet6/[::1]:N"; also "local/", "inet/"); ":N" is screen 0 (":N.0"). A
// display on another host keeps its host name ("x11:host:N.S"). "" for no
// or no valid name (another protocol among them).
std::string X11DesktopKey(const char* display);
// Whether the display's server runs on this machine (its key names no
// other host), so that it can read memory this process shares with it.
bool X11DisplayOnThisMachine(const char* display);
// The desktop of a Wayland display: the full path of its socket
// (WAYLAND_DISPLAY as an absolute path, or inside runtimeDir; "wayland-0"
// when unset), with symbolic links resolved where it exists. "" when the
// path cannot be formed.
std::string WaylandDesktopKey(const char* waylandDisplay, const char* runtimeDir);

}  // namespace platform::desktop
