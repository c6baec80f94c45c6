// The fixture of the message box tests: a private Xvfb for the fixture, a
// connection for the box (the caller's), one for the desktop's look and
// input, and the box's interrupt pipe.
#pragma once

// Before any X header: X11 defines None, a name gtest uses.
#include <gtest/gtest.h>

#include "message_box_harness.h"
#include "private_xvfb.h"

#include <X11/extensions/XTest.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace platform::x11::testing {

// The caller's error handler. On the desktop's connection a window that
// disappears between listing and reading it is no failure (the default
// handler would end the test program); on the box's connection every error
// that reaches it is one the box should have kept to itself.
inline std::atomic<Display*> boxConnection{nullptr};
inline std::atomic<int> errorsOfTheBox{0};
inline int CallersErrorHandler(Display* display, XErrorEvent*) {
  if (display == boxConnection.load()) ++errorsOfTheBox;
  return 0;
}

class MessageBoxOnX : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new PrivateXvfb; }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    if (!server_ || server_->Name().empty()) GTEST_SKIP() << "no Xvfb to run on: " << server_->Why();
    boxDisplay_ = XOpenDisplay(server_->Name().c_str());
    desktopDisplay_ = XOpenDisplay(server_->Name().c_str());
    ASSERT_NE(boxDisplay_, nullptr);
    ASSERT_NE(desktopDisplay_, nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(desktopDisplay_, &event, &error, &major, &minor)) GTEST_SKIP() << "no XTest";
    boxConnection = boxDisplay_;
    errorsOfTheBox = 0;
    XSetErrorHandler(CallersErrorHandler);
    ASSERT_EQ(pipe(interrupt_), 0);
    desktop_ = std::make_unique<Desktop>(desktopDisplay_);
    // The pointer out of the way of every box.
    XTestFakeMotionEvent(desktopDisplay_, 0, 1, 1, CurrentTime);
    XSync(desktopDisplay_, False);
  }

  void TearDown() override {
    box_.reset();  // an unanswered box is interrupted and joined first
    if (boxDisplay_) XSync(boxDisplay_, False);
    EXPECT_EQ(errorsOfTheBox.load(), 0) << "X errors of the box reached the caller's handler";
    boxConnection = nullptr;
    desktop_.reset();
    if (interrupt_[0] >= 0) close(interrupt_[0]);
    if (interrupt_[1] >= 0) close(interrupt_[1]);
    if (boxDisplay_) XCloseDisplay(boxDisplay_);
    if (desktopDisplay_) XCloseDisplay(desktopDisplay_);
  }

  // Shows a box and waits until it is up with the keyboard; its window.
  Window Show(const std::string& text, UINT style = 0, Window owner = 0) {
    box_ = std::unique_ptr<ShownBox, BoxEnd>(
        new ShownBox(boxDisplay_, text, caption_, style, owner, interrupt_[0]), BoxEnd{interrupt_[1]});
    return desktop_->WaitForFocusedBox(caption_);
  }

  void Interrupt() { ASSERT_EQ(write(interrupt_[1], "x", 1), 1); }
  // Reads the byte Interrupt wrote, if it is still there (without waiting
  // for one).
  bool TakeInterruptByte() {
    pollfd source{interrupt_[0], POLLIN, 0};
    char byte = 0;
    return poll(&source, 1, 0) == 1 && read(interrupt_[0], &byte, 1) == 1;
  }

  // Ends a box a test leaves unanswered, so its thread can be joined.
  struct BoxEnd {
    int fd;
    void operator()(ShownBox* box) const {
      if (!box->AnswerWithin(0ms)) (void)!write(fd, "x", 1);
      // A box that does not come down would hang the test program in the
      // join; it fails it instead.
      if (!box->AnswerWithin(5s)) {
        std::fprintf(stderr, "the message box did not come down when interrupted\n");
        std::abort();
      }
      delete box;
    }
  };

  static inline PrivateXvfb* server_ = nullptr;
  Display* boxDisplay_ = nullptr;
  Display* desktopDisplay_ = nullptr;
  int interrupt_[2] = {-1, -1};
  std::unique_ptr<Desktop> desktop_;
  std::unique_ptr<ShownBox, BoxEnd> box_{nullptr, BoxEnd{-1}};
  std::string caption_ = "Quorvalin test box";
};

}  // namespace platform::x11::testing
