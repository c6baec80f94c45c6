// The message box under a window manager, which maps it some time after the
// box asks: the box asks the manager for activation and takes the keyboard
// once it is mapped.
// Before any X header: X11 defines None, a name gtest uses.
#include <gtest/gtest.h>

#include "host/x11/x11_message_box.h"
#include "host/x11/x11_window_manager.h"

#include "message_box_fixture.h"
#include "stand_in_window_manager.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace platform::x11::testing {
namespace {

TEST_F(MessageBoxOnX, UnderAWindowManagerAsksForActivationAndTakesTheKeyboardOnceMapped) {
  StandInWindowManager manager(server_->Name(), 300ms);
  ASSERT_TRUE(manager.Running());
  const Window box = Show("managed");
  ASSERT_NE(box, 0u) << "the box never had the keyboard";
  // The manager reads the request on its own connection, in its own time.
  const auto askedFor = [&] {
    const auto asked = manager.ActivationsAsked();
    return std::find(asked.begin(), asked.end(), box) != asked.end();
  };
  const auto deadline = std::chrono::steady_clock::now() + 3s;
  while (!askedFor() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(askedFor()) << "no _NET_ACTIVE_WINDOW for the box within 3 s";
  desktop_->Key(XK_Return);
  EXPECT_EQ(box_->AnswerWithin(3s), std::optional<int>(IDOK));
}

// The server drops a client's windows once it sees the connection close,
// which other connections may overtake: waits (bounded) until it has.
bool GoneWithin(Display* display, Window window, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    // The desktop connection's error handler takes the BadWindow quietly.
    const bool there = XQueryTree(display, window, &root, &parent, &children, &count) != 0;
    if (children != nullptr) XFree(children);
    if (!there) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
}

// What a window manager leaves on the root window, set by a client of its
// own that then goes (with its windows), as a manager that ends does.
struct LeftOnTheRoot {
  const char* label;
  bool property;      // the root names a check window
  bool selfNaming;    // which names itself
  bool checkLives;    // and is still there
  bool runs;          // so a window manager runs
};

TEST_F(MessageBoxOnX, AWindowManagerRunsOnlyWhileItsCheckWindowNamesItself) {
  const LeftOnTheRoot cases[] = {
      {"nothing on the root", false, false, false, false},
      {"a manager running", true, true, true, true},
      {"a manager that ended, its property left", true, true, false, false},
      {"a check window that names another", true, false, true, false},
  };
  const Atom check = XInternAtom(desktopDisplay_, "_NET_SUPPORTING_WM_CHECK", False);
  const Window root = DefaultRootWindow(desktopDisplay_);
  for (const LeftOnTheRoot& c : cases) {
    SCOPED_TRACE(c.label);
    Display* manager = XOpenDisplay(server_->Name().c_str());
    ASSERT_NE(manager, nullptr);
    Window window = 0;
    if (c.property) {
      window = XCreateSimpleWindow(manager, DefaultRootWindow(manager), -10, -10, 1, 1, 0, 0, 0);
      const Window named = c.selfNaming ? window : root;
      XChangeProperty(manager, window, check, XA_WINDOW, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&named), 1);
      XChangeProperty(manager, DefaultRootWindow(manager), check, XA_WINDOW, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&window), 1);
    }
    XSync(manager, False);
    if (!c.checkLives) {
      XCloseDisplay(manager);
      manager = nullptr;
      ASSERT_TRUE(GoneWithin(desktopDisplay_, window, 5s)) << "the server kept the check window";
    }
    EXPECT_EQ(WindowManagerRuns(boxDisplay_, DefaultRootWindow(boxDisplay_)), c.runs);
    if (manager != nullptr) XCloseDisplay(manager);
    XDeleteProperty(desktopDisplay_, root, check);
    XSync(desktopDisplay_, False);
  }
}

// The box believes no manager that is gone: as without any manager, it
// gives the keyboard back to the caller's window itself.
TEST_F(MessageBoxOnX, AfterAWindowManagerEndedTheKeyboardStillGoesBack) {
  // Ends as a killed manager does: its check window goes with its
  // connection, its property on the root stays.
  Display* ended = XOpenDisplay(server_->Name().c_str());
  ASSERT_NE(ended, nullptr);
  const Atom check = XInternAtom(ended, "_NET_SUPPORTING_WM_CHECK", False);
  const Window window = XCreateSimpleWindow(ended, DefaultRootWindow(ended), -10, -10, 1, 1, 0, 0, 0);
  for (const Window on : {window, DefaultRootWindow(ended)})
    XChangeProperty(ended, on, check, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&window),
                    1);
  XCloseDisplay(ended);
  ASSERT_TRUE(GoneWithin(desktopDisplay_, window, 5s)) << "the server kept the check window";

  const Window owner = XCreateSimpleWindow(boxDisplay_, DefaultRootWindow(boxDisplay_), 0, 0, 300, 200, 0, 0, 0);
  XMapWindow(boxDisplay_, owner);
  XSync(boxDisplay_, False);
  XSetInputFocus(boxDisplay_, owner, RevertToParent, CurrentTime);
  XSync(boxDisplay_, False);
  ASSERT_EQ(desktop_->Focus(), owner);
  ASSERT_NE(Show("text", 0, owner), 0u);
  desktop_->Key(XK_Return);
  ASSERT_EQ(box_->AnswerWithin(3s), std::optional<int>(IDOK));
  EXPECT_EQ(desktop_->Focus(), owner);
  XDeleteProperty(desktopDisplay_, DefaultRootWindow(desktopDisplay_), check);
  XDestroyWindow(boxDisplay_, owner);
  XSync(desktopDisplay_, False);
  XSync(boxDisplay_, False);
}

}  // namespace
}  // namespace platform::x11::testing
