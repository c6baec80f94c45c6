#include "host/desktop_host.h"

#include "host/draw_target.h"
#include "host/host_module.h"
#include "host/x11/x11_host.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

bool Set(const char* value) { return value != nullptr && *value != '\0'; }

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
  if (connection == nullptr && Set(std::getenv("WAYLAND_DISPLAY"))) {
    if (std::unique_ptr<Host> host = LoadSdlHost()) return host;
  }
  return x11::CreateX11Host(nullptr, target, connection);
}

}  // namespace platform
