// The Xlib message box on a private Xvfb: the box as desktop tools see it,
// answered (or not) by real input, interrupted through its descriptor, and
// what it leaves in the caller's event queue.
// Before any X header: X11 defines None, a name gtest uses.
#include <gtest/gtest.h>

#include "host/x11/x11_message_box.h"

#include "message_box_fixture.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <ostream>

namespace platform::x11::testing {
namespace {

// Puts up the real box and examines it from outside. Show returns the box's window; desktop_ and
// desktopDisplay_ then inspect it or send it input, while windows standing for the caller's belong
// to boxDisplay_. The box ends either with IDOK or, after Interrupt() makes its descriptor
// readable, with 0, and AnswerWithin collects that result with a time limit. Because the server
// keeps requests in order only within one connection, a change made on one is synced before
// another connection depends on it.
TEST_F(MessageBoxOnX, IsTitledWithTheCaptionByteForByte) {
  caption_ = "Quorvalin \xe2\x80\x94 F\xc3\xbchler";  // "Quorvalin — Fühler" in UTF-8
  const Window box = Show("text");
  ASSERT_NE(box, 0u) << "no focused top-level window with the caption";
  const auto name = desktop_->Read(box, "WM_NAME");
  const auto netName = desktop_->Read(box, "_NET_WM_NAME");
  ASSERT_TRUE(name && netName);
  // Both properties must hold the same raw UTF-8 bytes, but only _NET_WM_NAME is required to
  // declare UTF8_STRING as its type.
  EXPECT_EQ(std::string(name->bytes.begin(), name->bytes.end()), caption_);
  EXPECT_EQ(std::string(netName->bytes.begin(), netName->bytes.end()), caption_);
  EXPECT_EQ(netName->type, "UTF8_STRING");
  Interrupt();
}

TEST_F(MessageBoxOnX, IsAFixedSizeDialogThatSpeaksDeleteWindow) {
  const Window box = Show("text");
  ASSERT_NE(box, 0u);
  const auto windowClass = desktop_->Read(box, "WM_CLASS");
  ASSERT_TRUE(windowClass);
  // WM_CLASS is two null-terminated strings, so two empty ones already take 2 bytes; more than 2
  // means at least one has a name in it.
  EXPECT_GT(windowClass->bytes.size(), 2u);

  const auto protocols = desktop_->Read(box, "WM_PROTOCOLS");
  ASSERT_TRUE(protocols);
  const auto protocolAtoms = protocols->Items();
  EXPECT_NE(std::find(protocolAtoms.begin(), protocolAtoms.end(),
                      XInternAtom(desktopDisplay_, "WM_DELETE_WINDOW", False)),
            protocolAtoms.end());

  const auto type = desktop_->Read(box, "_NET_WM_WINDOW_TYPE");
  ASSERT_TRUE(type);
  ASSERT_FALSE(type->Items().empty());
  // The property lists types in order of preference, so the dialog type has to come first.
  EXPECT_EQ(type->Items()[0], XInternAtom(desktopDisplay_, "_NET_WM_WINDOW_TYPE_DIALOG", False));

  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(desktopDisplay_, box, &hints, &supplied));
  const Geometry geometry = desktop_->GeometryOf(box);
  // Without these flags a window manager ignores the size fields. Equal minimum and maximum sizes
  // are what tell it that the window cannot be resized.
  ASSERT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize));
  EXPECT_EQ(hints.min_width, geometry.width);
  EXPECT_EQ(hints.max_width, geometry.width);
  EXPECT_EQ(hints.min_height, geometry.height);
  EXPECT_EQ(hints.max_height, geometry.height);
  Interrupt();
}

TEST_F(MessageBoxOnX, OwnedBoxIsTransientForAndCentredOnItsOwner) {
  const Window owner = XCreateSimpleWindow(boxDisplay_, DefaultRootWindow(boxDisplay_), 100, 80, 400, 300, 0, 0, 0);
  XMapWindow(boxDisplay_, owner);
  XSync(boxDisplay_, False);
  const Window box = Show("owned", MB_ICONEXCLAMATION, owner);
  ASSERT_NE(box, 0u);
  Window transientFor = 0;
  ASSERT_TRUE(XGetTransientForHint(desktopDisplay_, box, &transientFor));
  EXPECT_EQ(transientFor, owner);
  const Geometry geometry = desktop_->GeometryOf(box);
  // The owner's centre is 100 + 200 = 300 across and 80 + 150 = 230 down. Two pixels of slack
  // absorb the rounding of odd sizes.
  EXPECT_NEAR(geometry.x + geometry.width / 2, 100 + 400 / 2, 2);
  EXPECT_NEAR(geometry.y + geometry.height / 2, 80 + 300 / 2, 2);
  Interrupt();
}

// With no window manager to hand the keyboard on, it would stay with the
// root window and the caller's window would get no more keys.
TEST_F(MessageBoxOnX, AfterwardsTheKeyboardGoesBackWhereItWas) {
  const Window owner = XCreateSimpleWindow(boxDisplay_, DefaultRootWindow(boxDisplay_), 0, 0, 300, 200, 0, 0, 0);
  XMapWindow(boxDisplay_, owner);
  XSync(boxDisplay_, False);
  // The server refuses focus for a window that is not viewable with a BadMatch error, so the
  // window has to be mapped first.
  XSetInputFocus(boxDisplay_, owner, RevertToParent, CurrentTime);
  // Xlib buffers requests; without this sync the focus could be read below before the change has
  // reached the server.
  XSync(boxDisplay_, False);
  ASSERT_EQ(desktop_->Focus(), owner);
  ASSERT_NE(Show("text", 0, owner), 0u);
  desktop_->Key(XK_Return);
  ASSERT_EQ(box_->AnswerWithin(3s), std::optional<int>(IDOK));
  EXPECT_EQ(desktop_->Focus(), owner);
}

struct PlacementCase {
  const char* label;
  bool ownerGone;  // an owner window that was destroyed before the box
};
// Named by its label in test output, not as a dump of its bytes.
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.label; }

class Placement : public MessageBoxOnX, public ::testing::WithParamInterface<PlacementCase> {};

// Without a (living) owner the box is centred on the screen, and an owner
// that is gone costs the caller no X error.
TEST_P(Placement, BoxWithoutALivingOwnerIsCentredOnTheScreen) {
  Window owner = 0;
  if (GetParam().ownerGone) {
    owner = XCreateSimpleWindow(boxDisplay_, DefaultRootWindow(boxDisplay_), 0, 0, 50, 50, 0, 0, 0);
    XDestroyWindow(boxDisplay_, owner);
    // After this the server no longer knows the ID, yet owner is still nonzero, so the box is
    // given a window whose use raises BadWindow.
    XSync(boxDisplay_, False);
  }
  const Window box = Show("on the screen", 0, owner);
  ASSERT_NE(box, 0u);
  const Geometry geometry = desktop_->GeometryOf(box);
  EXPECT_NEAR(geometry.x + geometry.width / 2, 1024 / 2, 2);
  EXPECT_NEAR(geometry.y + geometry.height / 2, 768 / 2, 2);
  // The transient hint is checked only when no owner was passed; for a destroyed owner either
  // outcome is accepted.
  if (!GetParam().ownerGone) {
    Window transientFor = 0;
    EXPECT_FALSE(XGetTransientForHint(desktopDisplay_, box, &transientFor));
  }
  desktop_->Key(XK_Return);
  EXPECT_EQ(box_->AnswerWithin(3s), std::optional<int>(IDOK));
}

INSTANTIATE_TEST_SUITE_P(X11Box, Placement,
                         ::testing::Values(PlacementCase{"NoOwner", false}, PlacementCase{"OwnerAlreadyGone", true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(MessageBoxOnX, ATopLevelWindowExistsWhileItShowsAndNoneAfter) {
  // Shows that the caption is not in use beforehand, so the lookup after the answer cannot be
  // confused by another window.
  EXPECT_EQ(desktop_->TopLevelNamed(caption_), 0u);
  const Window box = Show("text");
  ASSERT_NE(box, 0u);
  desktop_->Key(XK_Return);
  ASSERT_EQ(box_->AnswerWithin(3s), std::optional<int>(IDOK));
  // Gone the moment the call returned: destroyed and flushed.
  EXPECT_EQ(desktop_->TopLevelNamed(caption_), 0u);
  XWindowAttributes attributes{};
  // An unmapped window still has attributes, so this failing call tells a destroyed box from one
  // that is merely hidden.
  EXPECT_FALSE(XGetWindowAttributes(desktopDisplay_, box, &attributes)) << "the box's window still exists";
}

// Input that differs from case to case; the box answers IDOK or stays up.
struct InputCase {
  const char* label;
  // Receives the box's geometry in screen coordinates, so points inside the box are offsets from
  // g.x and g.y.
  std::function<void(const Desktop&, Window box, const Geometry&)> act;
  // True expects IDOK within 3 seconds; false expects the box to be still up after 300
  // milliseconds.
  bool answers;
};
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.label; }

// A point on the OK button, which is centred at the bottom.
int ButtonX(const Geometry& g) { return g.x + g.width / 2; }
// Assumes that 26 pixels above the box's lower edge is on the button: a box at y 300 and 150 high
// is clicked at 424. A change to the button's height or bottom margin in the layout has to keep
// this point inside it.
int ButtonY(const Geometry& g) { return g.y + g.height - 26; }

class Inputs : public MessageBoxOnX, public ::testing::WithParamInterface<InputCase> {};

TEST_P(Inputs, AnswerTheBoxOrLeaveItUp) {
  const Window box = Show("Line one\nline two", MB_ICONASTERISK);
  ASSERT_NE(box, 0u);
  GetParam().act(*desktop_, box, desktop_->GeometryOf(box));
  if (GetParam().answers) {
    EXPECT_EQ(box_->AnswerWithin(3s), std::optional<int>(IDOK));
    return;
  }
  // Absence can only be tested by waiting, so this is the time an unwanted answer has to appear.
  // The 0 required after the interrupt then shows that the input did not count as OK later either.
  EXPECT_EQ(box_->AnswerWithin(300ms), std::nullopt) << "the box was answered";
  EXPECT_EQ(desktop_->TopLevelNamed(caption_), box);
  Interrupt();
  EXPECT_EQ(box_->AnswerWithin(3s), std::optional<int>(0));
}

// The false rows mark the limits of what counts as an answer: other keys, another mouse button,
// points just outside the button on different sides, and clicks with only one end on it.
const InputCase kInputs[] = {
    {"Return", [](const Desktop& d, Window, const Geometry&) { d.Key(XK_Return); }, true},
    {"KeypadEnter", [](const Desktop& d, Window, const Geometry&) { d.Key(XK_KP_Enter); }, true},
    {"Escape", [](const Desktop& d, Window, const Geometry&) { d.Key(XK_Escape); }, true},
    {"Space", [](const Desktop& d, Window, const Geometry&) { d.Key(XK_space); }, true},
    {"LetterA", [](const Desktop& d, Window, const Geometry&) { d.Key(XK_a); }, false},
    {"Tab", [](const Desktop& d, Window, const Geometry&) { d.Key(XK_Tab); }, false},
    {"LeftClickOnOk", [](const Desktop& d, Window, const Geometry& g) { d.Click(ButtonX(g), ButtonY(g), Button1); },
     true},
    {"RightClickOnOk", [](const Desktop& d, Window, const Geometry& g) { d.Click(ButtonX(g), ButtonY(g), Button3); },
     false},
    {"LeftClickInTheTopLeftCorner", [](const Desktop& d, Window, const Geometry& g) { d.Click(g.x + 3, g.y + 3, Button1); },
     false},
    {"LeftClickBelowOk",
     [](const Desktop& d, Window, const Geometry& g) { d.Click(ButtonX(g), g.y + g.height - 3, Button1); }, false},
    {"LeftClickBesideOk", [](const Desktop& d, Window, const Geometry& g) { d.Click(g.x + 5, ButtonY(g), Button1); },
     false},
    {"LeftClickOnTheText", [](const Desktop& d, Window, const Geometry& g) { d.Click(ButtonX(g), g.y + 20, Button1); },
     false},
    {"PressOnOkReleasedOffIt",
     [](const Desktop& d, Window, const Geometry& g) {
       // Pressing on the button must not answer yet, since a release elsewhere has to cancel the
       // click.
       d.Press(ButtonX(g), ButtonY(g), Button1);
       d.Release(g.x + 3, g.y + 3, Button1);
     },
     false},
    {"PressOffOkReleasedOnIt",
     [](const Desktop& d, Window, const Geometry& g) {
       // The reverse case: the box has to take into account where the press happened, because a
       // release on the button is not enough.
       d.Press(g.x + 3, g.y + 3, Button1);
       d.Release(ButtonX(g), ButtonY(g), Button1);
     },
     false},
    {"DeleteWindowFromTheWindowManager",
     [](const Desktop& d, Window box, const Geometry&) { d.SendProtocol(box, "WM_DELETE_WINDOW"); }, true},
    {"TakeFocusFromTheWindowManager",
     [](const Desktop& d, Window box, const Geometry&) { d.SendProtocol(box, "WM_TAKE_FOCUS"); }, false},
};

INSTANTIATE_TEST_SUITE_P(X11Box, Inputs, ::testing::ValuesIn(kInputs),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(MessageBoxOnX, AByteOnTheInterruptDescriptorTakesItDownAtOnceUnread) {
  const Window box = Show("waiting");
  ASSERT_NE(box, 0u);
  // Taken before the interrupt, so the 500 milliseconds cover waking up, taking the window down
  // and returning. A box that looked at its descriptor only at long intervals would miss the
  // limit.
  const auto start = std::chrono::steady_clock::now();
  Interrupt();
  ASSERT_EQ(box_->AnswerWithin(3s), std::optional<int>(0));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
  EXPECT_EQ(desktop_->TopLevelNamed(caption_), 0u);
  // The byte is the caller's: the box only looked.
  EXPECT_TRUE(TakeInterruptByte());
}

TEST_F(MessageBoxOnX, WaitsAsleep) {
  ASSERT_NE(Show("waiting"), 0u);
  rusage before{};
  // RUSAGE_SELF adds up all threads of the process, so the box's work is counted even though this
  // thread sleeps.
  getrusage(RUSAGE_SELF, &before);
  std::this_thread::sleep_for(600ms);
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  const auto micros = [](const rusage& usage) {
    // User plus system time in microseconds: 1 second and 250,000 microseconds give 1,250,000.
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1'000'000LL + usage.ru_utime.tv_usec +
           usage.ru_stime.tv_usec;
  };
  // 100,000 microseconds is a sixth of the 600 milliseconds slept; a loop that polls without
  // blocking would use close to all of it.
  EXPECT_LT(micros(after) - micros(before), 100'000) << "the box used the processor while nothing happened";
  Interrupt();
}

TEST_F(MessageBoxOnX, EventsOfTheCallersWindowsStayQueuedInTheirOrder) {
  const Window mine = XCreateSimpleWindow(boxDisplay_, DefaultRootWindow(boxDisplay_), 0, 0, 10, 10, 0, 0, 0);
  // Selects property changes only. Client messages need no selection, as they are sent to the
  // window's creator.
  XSelectInput(boxDisplay_, mine, PropertyChangeMask);
  XSync(boxDisplay_, False);
  // Atoms belong to the server and not to a connection, so this value means the same in events
  // read from boxDisplay_.
  const Atom marker = XInternAtom(desktopDisplay_, "QUORVALIN_TEST_MARKER", False);
  const auto send = [&](long number) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = mine;
    event.xclient.message_type = marker;
    event.xclient.format = 32;
    event.xclient.data.l[0] = number;
    // An empty event mask makes the server deliver the event to the client that created the
    // window, which puts it in the queue of boxDisplay_.
    XSendEvent(desktopDisplay_, mine, False, NoEventMask, &event);
    XSync(desktopDisplay_, False);
  };
  // One already in the caller's queue before the box...
  send(0);
  while (XPending(boxDisplay_) == 0) std::this_thread::sleep_for(1ms);
  // ...and more, of two kinds, while it shows.
  const Window box = Show("text");
  ASSERT_NE(box, 0u);
  send(1);
  const unsigned char value = 1;
  // Causes a PropertyNotify between messages 1 and 2. A box that put back one kind of event
  // separately from the other would change this order.
  XChangeProperty(desktopDisplay_, mine, marker, XA_CARDINAL, 8, PropModeReplace, &value, 1);
  send(2);
  send(3);
  desktop_->Key(XK_Return);
  ASSERT_EQ(box_->AnswerWithin(3s), std::optional<int>(IDOK));

  std::vector<std::string> seen;
  while (XPending(boxDisplay_) > 0) {
    XEvent event;
    XNextEvent(boxDisplay_, &event);
    // Events left over from the box are recorded too, so a single one makes the comparison with
    // the expected list fail.
    if (event.xany.window == box) {
      seen.push_back("box");
    } else if (event.type == ClientMessage) {
      seen.push_back("message " + std::to_string(event.xclient.data.l[0]));
    } else if (event.type == PropertyNotify) {
      seen.push_back("property");
    } else {
      seen.push_back("other " + std::to_string(event.type));
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"message 0", "message 1", "property", "message 2", "message 3"}));
}

TEST_F(MessageBoxOnX, ShowsNothingWithoutADisplay) {
  MessageBoxRequest request;
  // A null display gives 0, the same result as an interrupted box, so it cannot be mistaken for
  // IDOK.
  EXPECT_EQ(ShowMessageBox(nullptr, request, -1), 0);
}

}  // namespace
}  // namespace platform::x11::testing
