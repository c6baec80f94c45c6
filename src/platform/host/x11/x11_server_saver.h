// The X server's own screen saver while the saver's cover shows. When the
// server's time comes (its timeout, `xset s`), it would blank the screen or
// draw its pattern over the picture. The MIT-SCREEN-SAVER extension lets a
// client name the window the server shows then instead of its own: here an
// input-only one, which changes nothing on the screen. The idle time goes on
// counting, so the display's power saving (DPMS) comes when the system has
// it come. Without the extension the server's saver is reset every second,
// which restarts its count; so is it when it covers the picture all the
// same (CoverHidden).
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

namespace platform::x11 {

class ServerSaverStandIn {
 public:
  explicit ServerSaverStandIn(Display* display);

  // From now on the server's saver shows nothing over the screen. Another
  // client's own choice of window (a screen-saver daemon) is left alone.
  void Begin();
  // Each frame while shown: the reset where the extension is missing.
  void Tick(std::int64_t nowNs);
  // A cover was hidden by another window: if the server's saver is on all
  // the same (it fell back to its own, as Xvfb was seen to under load), it
  // is reset, at the price of its idle count. Asking the server costs a
  // round trip, which waits behind whatever the server is busy with: it is
  // asked at most once a second, however often covers are hidden.
  void CoverHidden(std::int64_t nowNs);
  // The server's saver is its own again. Safe to repeat.
  void End();

 private:
  Display* display_;
  bool extension_ = false;
  bool active_ = false;
  std::int64_t lastResetNs_ = 0;
  std::int64_t lastAskedNs_ = 0;
};

}  // namespace platform::x11
