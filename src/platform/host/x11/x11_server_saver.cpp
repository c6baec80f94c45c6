/*
 * Holds off the X server's own screen saver between Begin and End, by one of two ways fixed at
 * construction. With the extension, Begin registers a substitute window once and Tick does
 * nothing; without it, Tick's periodic resets do the work. CoverHidden serves both ways, and
 * outside Begin and End each call returns at once.
 */
#include "host/x11/x11_server_saver.h"

#include "host/x11/x11_checked_requests.h"

#include <X11/extensions/scrnsaver.h>

#include <cstdio>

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
  // Set before the extension check, since Tick needs it exactly when the extension is missing.
  active_ = true;
  if (!extension_) return;
  const int screen = DefaultScreen(display_);
  XSetWindowAttributes attributes{};
  // Refused with BadAccess while another client has named a window of its
  // own (a screen-saver daemon, another saver still closing): that is the
  // extension's answer, not a fault, and is said nowhere. Any other refusal
  // is.
  CheckedRequests request(display_);
  // An InputOnly window must have border and depth 0, or the server answers BadMatch; the value
  // mask 0 leaves attributes unread.
  XScreenSaverSetAttributes(display_, RootWindow(display_, screen), 0, 0,
                            static_cast<unsigned>(DisplayWidth(display_, screen)),
                            static_cast<unsigned>(DisplayHeight(display_, screen)), 0, 0, InputOnly, nullptr, 0,
                            &attributes);
  if (!request.AnyFailed() || request.FirstError() == BadAccess) return;
  char text[160] = {};
  XGetErrorText(display_, request.FirstError(), text, sizeof text);
  std::fprintf(stderr, "quorvalin: the X server refused to show nothing as its screen saver: %s\n", text);
}

void ServerSaverStandIn::Tick(std::int64_t nowNs) {
  if (!active_ || extension_ || nowNs - lastResetNs_ < kResetEveryNs) return;
  lastResetNs_ = nowNs;
  XResetScreenSaver(display_);
}

void ServerSaverStandIn::CoverHidden(std::int64_t nowNs) {
  // Zero means never asked, so the first call passes; after one at 5.0 s, the next passes from 6.0
  // s.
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
