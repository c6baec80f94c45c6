#include "host/desktop_host.h"

#include "host/desktop/draw_target.h"
#include "host/sdl/host_module.h"
#include "host/wayland/wayland_probe.h"
#include "host/x11/x11_host.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace platform {
namespace {

bool Set(const char* value) { return value != nullptr && *value != '\0'; }

// Why neither X nor Wayland can show anything, in words a user can act on;
// waylandWhy: what the compositor WAYLAND_DISPLAY names lacks.
std::string NothingToShowOn(const char* display, const char* wayland, const std::string& waylandWhy) {
  if (!Set(display) && !Set(wayland))
    return "no X display and no Wayland compositor (DISPLAY and WAYLAND_DISPLAY are unset)";
  const std::string x = Set(display) ? std::string("cannot open the X display ") + display : "";
  if (!Set(wayland)) return x + " (and WAYLAND_DISPLAY is unset)";
  return Set(display) ? x + ", and " + waylandWhy : waylandWhy + " (and DISPLAY is unset)";
}

}  // namespace

std::unique_ptr<Host> CreateDesktopHost(int argc, const char* const* argv) {
  const desktop::DrawTarget target = desktop::DrawTargetOf(argc, argv, std::getenv("XSCREENSAVER_WINDOW"));
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  // A module that cannot be loaded has said so; the X11 host then says
  // whether there is an X display after all.
  if (Set(driver) && !std::string_view(driver).starts_with("x11")) {
    if (std::unique_ptr<Host> host = LoadSdlHost()) return host;
    return x11::CreateX11Host(nullptr, target);
  }
  // The connection that shows an X server answers is the one the host uses.
  // A server lost from here on ends the program as the host's own would.
  x11::EndOnConnectionLoss();
  const char* display = std::getenv("DISPLAY");
  Display* connection = Set(display) ? XOpenDisplay(display) : nullptr;
  if (connection != nullptr) return x11::CreateX11Host(nullptr, target, connection);
  // SDL's Wayland start-up is tried only on a compositor that can show the
  // saver: on one without a seat it crashes.
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  std::string waylandWhy;
  if (Set(wayland)) {
    const desktop::WaylandFinding found = desktop::ProbeWayland();
    if (found.kind == desktop::WaylandFinding::Kind::Usable) {
      // A module that cannot be loaded has said so.
      if (std::unique_ptr<Host> host = LoadSdlHost()) return host;
      return x11::CreateX11Host(nullptr, target);
    }
    waylandWhy = desktop::WaylandUnusable(found);
  }
  return x11::CreateX11Host(nullptr, target, nullptr, NothingToShowOn(display, wayland, waylandWhy));
}

}  // namespace platform
