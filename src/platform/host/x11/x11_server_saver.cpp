#include "host/x11/x11_server_saver.h"

#include <X11/extensions/scrnsaver.h>

namespace platform::x11 {
namespace {

constexpr std::int64_t kResetEveryNs = 1'000'000'000;

}  // namespace

ServerSaverStandIn::ServerSaverStandIn(Display* display) : display_(display) {
  int event = 0;
  int error = 0;
  extension_ = XScreenSaverQueryExtension(display, &event, &error);
}

void ServerSaverStandIn::Begin() {
  if (active_) return;
  active_ = true;
  if (!extension_) return;
  const int screen = DefaultScreen(display_);
  XSetWindowAttributes attributes{};
  // Refused (BadAccess, dropped by the host's error handler) while another
  // client has named a window of its own.
  XScreenSaverSetAttributes(display_, RootWindow(display_, screen), 0, 0,
                            static_cast<unsigned>(DisplayWidth(display_, screen)),
                            static_cast<unsigned>(DisplayHeight(display_, screen)), 0, 0, InputOnly, nullptr, 0,
                            &attributes);
}

void ServerSaverStandIn::Tick(std::int64_t nowNs) {
  if (!active_ || extension_ || nowNs - lastResetNs_ < kResetEveryNs) return;
  lastResetNs_ = nowNs;
  XResetScreenSaver(display_);
}

void ServerSaverStandIn::CoverHidden(std::int64_t nowNs) {
  if (!active_ || (lastAskedNs_ != 0 && nowNs - lastAskedNs_ < kResetEveryNs)) return;
  lastAskedNs_ = nowNs;
  if (extension_) {
    XScreenSaverInfo info{};
    if (!XScreenSaverQueryInfo(display_, RootWindow(display_, DefaultScreen(display_)), &info) ||
        info.state != ScreenSaverOn)
      return;
  }
  XForceScreenSaver(display_, ScreenSaverReset);
}

void ServerSaverStandIn::End() {
  if (!active_) return;
  active_ = false;
  if (extension_) XScreenSaverUnsetAttributes(display_, RootWindow(display_, DefaultScreen(display_)));
}

}  // namespace platform::x11
