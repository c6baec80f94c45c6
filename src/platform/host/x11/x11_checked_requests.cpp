#include "host/x11/x11_checked_requests.h"

namespace platform::x11 {
namespace {

// The innermost open scope; the outer ones are linked from it.
CheckedRequests* innermost = nullptr;

}  // namespace

CheckedRequests::CheckedRequests(Display* display)
    : display_(display), firstSerial_(NextRequest(display)), outer_(innermost), before_(XSetErrorHandler(OnError)) {
  innermost = this;
}

CheckedRequests::~CheckedRequests() {
  XSync(display_, False);
  innermost = outer_;
  XSetErrorHandler(before_);
}

bool CheckedRequests::AnyFailed() {
  XSync(display_, False);
  return failed_.any();
}

bool CheckedRequests::Failed(unsigned char requestCode) {
  XSync(display_, False);
  return failed_.test(requestCode);
}

int CheckedRequests::OnError(Display* display, XErrorEvent* error) {
  // Serials grow with each request: those from a scope's first on are its
  // own, or an inner scope's (which comes first in the chain).
  for (CheckedRequests* scope = innermost; scope != nullptr; scope = scope->outer_) {
    if (scope->display_ == display && error->serial >= scope->firstSerial_) {
      if (scope->failed_.none()) scope->firstError_ = error->error_code;
      scope->failed_.set(error->request_code);
      return 0;
    }
  }
  // Not a checked request: the handler from before the outermost scope.
  CheckedRequests* outermost = innermost;
  while (outermost != nullptr && outermost->outer_ != nullptr) outermost = outermost->outer_;
  const XErrorHandler handler = outermost != nullptr ? outermost->before_ : nullptr;
  return handler != nullptr ? handler(display, error) : 0;
}

}  // namespace platform::x11
