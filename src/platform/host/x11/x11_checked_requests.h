// Finding out whether the X server refused particular requests. Xlib has one
// error handler for the whole process and reports errors long after the
// request; a scope of this class takes the errors of the requests made on
// its display while it lasts (by their serial numbers) and leaves every
// other error to the handler that was there before, which it puts back at
// its end. Scopes nest; only the innermost open one on a display takes its
// requests' errors.
//
// Not thread-safe: the host makes its requests from one thread.
#pragma once

#include <X11/Xlib.h>

#include <bitset>

namespace platform::x11 {

class CheckedRequests {
 public:
  // The errors of requests made on display from now on are this scope's.
  explicit CheckedRequests(Display* display);
  // Syncs, so the errors of this scope's requests have all come in, then
  // gives the errors back to the handler before it.
  ~CheckedRequests();
  CheckedRequests(const CheckedRequests&) = delete;
  CheckedRequests& operator=(const CheckedRequests&) = delete;

  // Syncs, then whether any request made since the scope began failed (or
  // one of the given kind: X_CreateWindow, ...).
  bool AnyFailed();
  bool Failed(unsigned char requestCode);
  // The error code of the first failure (BadAlloc, ...); 0 for none.
  unsigned char FirstError() const { return firstError_; }

 private:
  static int OnError(Display* display, XErrorEvent* error);

  Display* display_;
  unsigned long firstSerial_;
  CheckedRequests* outer_;
  XErrorHandler before_;
  std::bitset<256> failed_;
  unsigned char firstError_ = 0;
};

}  // namespace platform::x11
