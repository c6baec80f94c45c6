#include "host/desktop_host.h"

#include "host/close_signals.h"
#include "host/draw_target.h"
#include "host/host_sdl.h"
#include "host/x11/x11_host.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

bool Set(const char* value) { return value != nullptr && *value != '\0'; }


}  // namespace

std::unique_ptr<Host> CreateDesktopHost(int argc, const char* const* argv) {
  // Before asking the display anything: a server slow to answer keeps the
  // program here, and a close signal meanwhile must not end it by default.
  // The host created below goes on catching them.
  desktop::CatchCloseSignals();
  const desktop::DrawTarget target = desktop::DrawTargetOf(argc, argv, std::getenv("XSCREENSAVER_WINDOW"));
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (Set(driver) && !std::string_view(driver).starts_with("x11")) return CreateSdlHost();
  // The connection that shows an X server answers is the one the host uses.
  // A server lost from here on ends the program as the host's own would.
  x11::EndOnConnectionLoss();
  const char* display = std::getenv("DISPLAY");
  Display* connection = Set(display) ? XOpenDisplay(display) : nullptr;
  if (connection == nullptr && Set(std::getenv("WAYLAND_DISPLAY"))) return CreateSdlHost();
  return x11::CreateX11Host(nullptr, target, connection);
}

}  // namespace platform
