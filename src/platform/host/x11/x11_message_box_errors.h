// Keeps the message box's own X errors from reaching the caller's error
// handler (Xlib's default one ends the process): an owner that is already
// gone, a focus request that loses a race with the window manager, a window
// destroyed from outside. Errors of the caller's earlier requests, which may
// arrive while the box shows, still go to the caller's handler.
#pragma once

#include <X11/Xlib.h>

namespace platform::x11 {

class MessageBoxErrors {
 public:
  // From now on, errors of requests on this display are the box's.
  explicit MessageBoxErrors(Display* display);
  // Syncs, so every error of the box's requests has come in, then gives the
  // caller its handler back.
  ~MessageBoxErrors();
  MessageBoxErrors(const MessageBoxErrors&) = delete;
  MessageBoxErrors& operator=(const MessageBoxErrors&) = delete;

  // Whether a request of this kind (X_CreateWindow, ...) failed since the
  // box began; sync first to have them all.
  bool Failed(unsigned char requestCode) const;

 private:
  Display* display_;
};

}  // namespace platform::x11
