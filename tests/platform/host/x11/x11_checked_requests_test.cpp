// Which X errors a checked scope takes, on a private Xvfb: its own requests'
// (found by the request's kind), never those of requests before it, which
// go to the handler before it, as every error does again once it ends.
#include <gtest/gtest.h>

#include "host/x11/x11_checked_requests.h"
#include "private_xvfb.h"

#include <X11/Xlib.h>

#include <memory>
#include <vector>

namespace platform::x11::testing {
namespace {

// X_GetWindowAttributes and X_DestroyWindow (X11/Xproto.h clashes with the
// platform's windows.h).
constexpr unsigned char kGetWindowAttributes = 3;
constexpr unsigned char kDestroyWindow = 4;
// A window id no client has.
constexpr Window kNoWindow = 0x7ffffff0;

std::vector<unsigned char> outsideErrors;
int NoteOutside(Display*, XErrorEvent* error) {
  outsideErrors.push_back(error->request_code);
  return 0;
}

class CheckedRequestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    xvfb_ = std::make_unique<PrivateXvfb>();
    if (xvfb_->Name().empty()) GTEST_SKIP() << "no Xvfb to run an X server with";
    display_ = XOpenDisplay(xvfb_->Name().c_str());
    ASSERT_NE(display_, nullptr);
    outsideErrors.clear();
    before_ = XSetErrorHandler(NoteOutside);
  }
  void TearDown() override {
    if (display_ != nullptr) {
      XSetErrorHandler(before_);
      XCloseDisplay(display_);
    }
  }
  void Fail(unsigned char kind) {
    XWindowAttributes attributes{};
    if (kind == kGetWindowAttributes) XGetWindowAttributes(display_, kNoWindow, &attributes);
    if (kind == kDestroyWindow) XDestroyWindow(display_, kNoWindow);
  }

  std::unique_ptr<PrivateXvfb> xvfb_;
  Display* display_ = nullptr;
  XErrorHandler before_ = nullptr;
};

TEST_F(CheckedRequestsTest, ScopeTakesItsOwnRequestsErrorsAndGivesTheRestBack) {
  XDestroyWindow(display_, kNoWindow);  // not yet answered when the scope begins
  {
    CheckedRequests scope(display_);
    EXPECT_FALSE(scope.AnyFailed()) << "an error of a request before the scope is not its own";
    Fail(kGetWindowAttributes);
    EXPECT_TRUE(scope.AnyFailed());
    EXPECT_TRUE(scope.Failed(kGetWindowAttributes));
    EXPECT_FALSE(scope.Failed(kDestroyWindow));
    EXPECT_EQ(scope.FirstError(), BadWindow);
  }
  EXPECT_EQ(outsideErrors, std::vector<unsigned char>{kDestroyWindow});
  Fail(kGetWindowAttributes);
  XSync(display_, False);
  EXPECT_EQ(outsideErrors, (std::vector<unsigned char>{kDestroyWindow, kGetWindowAttributes}))
      << "the handler from before is back";
}

TEST_F(CheckedRequestsTest, InnerScopeTakesItsErrorsTheOuterOneTheRest) {
  CheckedRequests outer(display_);
  Fail(kDestroyWindow);
  {
    CheckedRequests inner(display_);
    Fail(kGetWindowAttributes);
    EXPECT_TRUE(inner.Failed(kGetWindowAttributes));
    EXPECT_FALSE(inner.Failed(kDestroyWindow));
  }
  EXPECT_TRUE(outer.Failed(kDestroyWindow));
  EXPECT_FALSE(outer.Failed(kGetWindowAttributes)) << "the inner scope's error is its own";
  Fail(kGetWindowAttributes);
  EXPECT_TRUE(outer.Failed(kGetWindowAttributes)) << "after the inner scope, the outer one takes them again";
  EXPECT_TRUE(outsideErrors.empty());
}

TEST_F(CheckedRequestsTest, AScopeWithoutFailuresSaysSo) {
  CheckedRequests scope(display_);
  XWindowAttributes attributes{};
  EXPECT_TRUE(XGetWindowAttributes(display_, DefaultRootWindow(display_), &attributes));
  EXPECT_FALSE(scope.AnyFailed());
  EXPECT_EQ(scope.FirstError(), 0);
}

}  // namespace
}  // namespace platform::x11::testing
