#include "host/x11/x11_message_box_errors.h"

#include <atomic>
#include <bitset>

namespace platform::x11 {
namespace {

// Xlib has one error handler for the whole process, so the box's state is
// process-wide too; only one box shows at a time (it is modal).
std::atomic<Display*> boxDisplay{nullptr};
unsigned long firstSerial = 0;
XErrorHandler callerHandler = nullptr;
std::bitset<256> failedRequests;

int OnError(Display* display, XErrorEvent* error) {
  // Serials grow with each request: those from firstSerial on are the box's
  // (the caller makes no requests on this display while the box waits).
  if (display == boxDisplay.load() && error->serial >= firstSerial) {
    failedRequests.set(error->request_code);
    return 0;
  }
  return callerHandler ? callerHandler(display, error) : 0;
}

}  // namespace

MessageBoxErrors::MessageBoxErrors(Display* display) : display_(display) {
  failedRequests.reset();
  firstSerial = NextRequest(display);
  boxDisplay.store(display);
  callerHandler = XSetErrorHandler(OnError);
}

MessageBoxErrors::~MessageBoxErrors() {
  XSync(display_, False);
  XSetErrorHandler(callerHandler);
  boxDisplay.store(nullptr);
}

bool MessageBoxErrors::Failed(unsigned char requestCode) const { return failedRequests.test(requestCode); }

}  // namespace platform::x11
