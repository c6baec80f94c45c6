#include "host/desktop_host.h"

#include "host/desktop/draw_target.h"
#include "host/wayland/wayland_host.h"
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

enum class Forced { Neither, X11, Wayland };

Forced ForcedHost() {
  const char* forced = std::getenv("QUORVALIN_HOST");
  if (!Set(forced)) return Forced::Neither;
  if (std::string_view(forced) == "x11") return Forced::X11;
  if (std::string_view(forced) == "wayland") return Forced::Wayland;
  return Forced::Neither;
}

}  // namespace

std::unique_ptr<Host> CreateDesktopHost(int argc, const char* const* argv) {
  const desktop::DrawTarget target = desktop::DrawTargetOf(argc, argv, std::getenv("XSCREENSAVER_WINDOW"));
  const Forced forced = ForcedHost();
  // An X server lost from here on ends the program as the host's own would.
  x11::EndOnConnectionLoss();
  const char* display = std::getenv("DISPLAY");
  const char* waylandName = std::getenv("WAYLAND_DISPLAY");
  std::string waylandWhy;
  if (!target.given && forced != Forced::X11) {
    desktop::WaylandFinding found = desktop::ProbeWayland();
    if (found.kind == desktop::WaylandFinding::Kind::Usable)
      return wayland::CreateWaylandHost(std::move(found.connection));
    waylandWhy = desktop::WaylandUnusable(found);
    if (forced == Forced::Wayland)
      return x11::CreateX11Host(nullptr, target, nullptr, waylandWhy + " (QUORVALIN_HOST=wayland)");
  }
  // The connection that shows an X server answers is the one the host uses.
  Display* connection = Set(display) ? XOpenDisplay(display) : nullptr;
  if (connection != nullptr) return x11::CreateX11Host(nullptr, target, connection);
  if (target.given || forced == Forced::X11) return x11::CreateX11Host(nullptr, target);
  return x11::CreateX11Host(nullptr, target, nullptr, NothingToShowOn(display, waylandName, waylandWhy));
}

}  // namespace platform
