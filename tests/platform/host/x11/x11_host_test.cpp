// The X11 host on a private Xvfb, watched through a connection of the
// test's own: the windows as desktop tools see them (full screen, covers on
// the other monitors, a child of a given window that follows it), the frame
// on the window, a lost claim on the window directory, and the end of the
// server.
#include <gtest/gtest.h>

#include "host/desktop/frame_pacing.h"
#include "host/x11/x11_host.h"
#include "private_xvfb.h"
#include "support/step_deadline.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace platform::x11 {
namespace {

using Kind = InputEvent::Kind;
using testing::PrivateXvfb;

// The class name that requests ask for and that the tests look for in WM_CLASS. It is how they
// tell the saver's window from a cover when both are children of the root.
constexpr const char* kClass = "DirectXScreenSaverClass";

// A private folder for the window directory, so tests never meet a running
// saver or each other.
class PrivateRuntime {
 public:
  // mkdtemp replaces the six X's in place, so the pattern has to be a writable array and not a
  // string literal. The environment variable belongs to the whole process, so it has to be set
  // before a test creates its first host; the next test's fixture sets it anew.
  PrivateRuntime() {
    char pattern[] = "/tmp/quorvalin-x11host-XXXXXX";
    folder_ = mkdtemp(pattern);
    setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
  }
  ~PrivateRuntime() { std::system(("rm -rf '" + folder_ + "'").c_str()); }

 private:
  std::string folder_;
};

class X11HostTest : public ::testing::Test {
 protected:
  // Starts the test's own server; false (the test skipped or failed) when
  // there is none, and the test then returns at once.
  [[nodiscard]] bool Start(const std::vector<std::string>& screens = {"-screen", "0", "1024x768x24"}) {
    xvfb_ = std::make_unique<PrivateXvfb>(screens);
    // An empty name means the server did not come up. The test is then skipped and not failed, and
    // Why() supplies the reason.
    if (xvfb_->Name().empty()) {
      SkipBecause("no Xvfb to run on: " + xvfb_->Why());
      return false;
    }
    observer_ = XOpenDisplay(xvfb_->Name().c_str());
    // EXPECT and not ASSERT, since ASSERT returns without a value and this function returns bool.
    // The result below is what stops the test.
    EXPECT_NE(observer_, nullptr) << "no connection to our own Xvfb " << xvfb_->Name();
    return observer_ != nullptr;
  }
  static void SkipBecause(const std::string& why) { GTEST_SKIP() << why; }
  // For a step's deadline: the server goes with the test program.
  pid_t ServerGroup() const { return xvfb_ != nullptr ? xvfb_->Pid() : 0; }
  static std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }
  void TearDown() override {
    {
      // Closing a host closes its windows and lets go of the server's
      // shared memory, waiting for the server's answer.
      saver_test::StepDeadline deadline(std::chrono::seconds(20), "closing the hosts of " + TestName(), ServerGroup());
      hosts_.clear();
    }
    if (observer_ != nullptr) XCloseDisplay(observer_);
  }
  Host& NewHost(desktop::DrawTarget target = {}) {
    hosts_.push_back(CreateX11Host(xvfb_->Name().c_str(), target));
    return *hosts_.back();
  }
  static std::uint32_t OpenDesktopWindow(Host& host) {
    HostWindowRequest request;
    request.title = "DirectX Quorvalin";
    request.className = kClass;
    request.width = host.DesktopWidth();
    request.height = host.DesktopHeight();
    return host.OpenWindow(request);
  }
  static std::vector<InputEvent> Drain(Host& host) {
    std::vector<InputEvent> events;
    InputEvent event;
    while (host.PollInput(event)) events.push_back(event);
    return events;
  }

  // One child window as the observer found it. The position is relative to the parent, and
  // viewable means that the window and all its ancestors are mapped, which is more than being
  // mapped itself.
  struct Seen {
    Window id;
    std::string wmClass;
    int x, y, width, height;
    bool viewable;
  };
  // The children of a window as the server has them now.
  std::vector<Seen> Children(Window parent) {
    // False keeps the events already queued on the observer's connection, so looking at the tree
    // loses none of them.
    XSync(observer_, False);
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    std::vector<Seen> seen;
    if (!XQueryTree(observer_, parent, &root, &up, &children, &count)) return seen;
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes attributes{};
      // A child whose attributes cannot be read is left out of the list rather than ending the
      // search.
      if (!XGetWindowAttributes(observer_, children[i], &attributes)) continue;
      XClassHint hint{};
      std::string wmClass;
      // A window without WM_CLASS gives zero here and keeps an empty class, so it still appears in
      // the list and counts in the size checks. Xlib allocates both strings and each has to be
      // freed by itself.
      if (XGetClassHint(observer_, children[i], &hint)) {
        wmClass = hint.res_class;
        XFree(hint.res_name);
        XFree(hint.res_class);
      }
      seen.push_back({children[i], wmClass, attributes.x, attributes.y, attributes.width, attributes.height,
                      attributes.map_state == IsViewable});
    }
    if (children != nullptr) XFree(children);
    return seen;
  }
  // The desktop's top-level windows once a window of the saver's class
  // shows, at most a few seconds: the host's requests reach the server in
  // their own time, and it makes and shows any covers before that window.
  std::vector<Seen> TopLevelsOnceShown() {
    std::vector<Seen> top;
    // 300 rounds of 10 ms make about three seconds. At the deadline the last list is returned as
    // it is, possibly empty or without the saver, so callers have to check its size or contents.
    for (int i = 0; i < 300; ++i) {
      top = Children(DefaultRootWindow(observer_));
      for (const Seen& seen : top)
        if (seen.wmClass == kClass && seen.viewable) return top;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return top;
  }
  // The one child of a given window once it shows, at most a few seconds;
  // else what the window holds at the deadline.
  std::vector<Seen> ChildOnceShown(Window parent) {
    std::vector<Seen> inside;
    for (int i = 0; i < 300; ++i) {
      inside = Children(parent);
      // Exactly one child is required, so a second window made inside the given one runs into the
      // deadline and then fails the caller's size check.
      if (inside.size() == 1 && inside[0].viewable) return inside;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return inside;
  }
  // Polls the host, keeping its input in polled_, until the condition holds
  // (the server answers in its own time), at most a few seconds.
  template <typename Condition>
  bool PollUntil(Host& host, Condition condition) {
    for (int i = 0; i < 300; ++i) {
      // The host is drained before the condition is looked at, so the condition may search polled_
      // for an event that came in this very round. polled_ keeps growing over several calls; a
      // test that wants a fresh event clears it first.
      for (const InputEvent& event : Drain(host)) polled_.push_back(event);
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // The screen's pixel there (what the root window shows), as 0xRRGGBB.
  unsigned long ScreenPixel(int x, int y) {
    // Reading the root window gives what the screen shows at that point, including other windows
    // lying over the saver's. The ScreenPixel tests thus check stacking as well as drawing.
    XImage* one = XGetImage(observer_, DefaultRootWindow(observer_), x, y, 1, 1, AllPlanes, ZPixmap);
    // The mask drops the byte above the 24 colour bits. A failed read gives 0, the same value as
    // black.
    const unsigned long pixel = one != nullptr ? XGetPixel(one, 0, 0) & 0xFFFFFF : 0;
    if (one != nullptr) XDestroyImage(one);
    return pixel;
  }
  // Polls until the screen shows that pixel there, at most a few seconds;
  // the pixel seen last.
  unsigned long WaitForScreenPixel(int x, int y, unsigned long expected) {
    unsigned long seen = ScreenPixel(x, y);
    // The first look is made before any sleep, so a pixel that is already right costs no time. The
    // caller compares the returned value again, which puts the colour really seen into the failure
    // message.
    for (int i = 0; i < 300 && seen != expected; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      seen = ScreenPixel(x, y);
    }
    return seen;
  }
  // A frame of 640x480 all of one index, and a palette whose first entries
  // are easy to tell apart.
  static constexpr std::uint32_t kZero = 0x2040C0u, kOne = 0xC86432u, kTwo = 0x0ADC1Eu;
  // The rows are 640 bytes long without padding, so these frames go to Present with a pitch of
  // 640.
  std::vector<std::uint8_t> OneIndexFrame(std::uint8_t index) { return std::vector<std::uint8_t>(640 * 480, index); }
  static std::array<PALETTEENTRY, 256> Palette(std::uint32_t zero = kZero) {
    // Value initialisation leaves the entries from 3 on black.
    std::array<PALETTEENTRY, 256> palette{};
    auto entry = [](std::uint32_t rgb) {
      // The shift binds tighter than the mask, so for 0xC86432 the parts come out as 0xC8, 0x64
      // and 0x32, that is 200, 100 and 50. The fourth member, the flags, is 0.
      return PALETTEENTRY{static_cast<BYTE>(rgb >> 16), static_cast<BYTE>(rgb >> 8 & 0xFF),
                          static_cast<BYTE>(rgb & 0xFF), 0};
    };
    palette[0] = entry(zero);
    palette[1] = entry(kOne);
    palette[2] = entry(kTwo);
    return palette;
  }
  // The saver's window, shown full screen in exclusive mode.
  std::uint32_t ShowExclusive(Host& host) {
    const std::uint32_t window = OpenDesktopWindow(host);
    if (window == 0) return 0;
    host.ShowWindow(window, true);
    // A failure to open the window or to enter the mode both come back as 0, so a test needs just
    // one check before it presents frames.
    return host.EnterExclusiveMode(window, 640, 480) ? window : 0;
  }

  // Members are destroyed in reverse order, so the folder, declared first, outlives the hosts and
  // the server. It is also made first, which puts the environment variable in place before any
  // host exists.
  PrivateRuntime runtime_;
  std::unique_ptr<PrivateXvfb> xvfb_;
  Display* observer_ = nullptr;
  std::vector<std::unique_ptr<Host>> hosts_;
  // The input PollUntil has gathered in this test, in order of arrival.
  std::vector<InputEvent> polled_;
};

// The plain case of one monitor: one top-level window with the saver's class, at the origin, in
// the full size. There is no window manager on this server, so the focus can only come from the
// host's own request.
TEST_F(X11HostTest, TheSaverWindowCoversTheScreenWithTheSaversClass) {
  if (!Start()) return;
  Host& host = NewHost();
  EXPECT_EQ(host.DesktopWidth(), 1024);
  EXPECT_EQ(host.DesktopHeight(), 768);
  const std::uint32_t window = OpenDesktopWindow(host);
  ASSERT_NE(window, 0u);
  host.AnnounceWindowClass(kClass);
  host.ShowWindow(window, true);
  host.FocusWindow(window);
  const auto top = TopLevelsOnceShown();
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0].wmClass, kClass);
  // The extra parentheses keep the preprocessor from taking the commas inside the braces as
  // separators of macro arguments.
  EXPECT_EQ((std::array{top[0].x, top[0].y, top[0].width, top[0].height}), (std::array{0, 0, 1024, 768}));
  EXPECT_TRUE(top[0].viewable);
  Window focus = 0;
  int revert = 0;
  // The host's requests reach the server in their own time.
  for (int i = 0; i < 200 && focus != top[0].id; ++i) {
    // Looks every 10 ms for at most two seconds and stops at the first match. The expectation
    // after the loop reports the window that had the focus last.
    XGetInputFocus(observer_, &focus, &revert);
    if (focus != top[0].id) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(focus, top[0].id) << "without a window manager the host gives it the focus itself";
  host.CloseWindow(window);
  // The server takes the host's requests and the observer's in its own
  // order.
  EXPECT_TRUE(PollUntil(host, [&] { return Children(DefaultRootWindow(observer_)).empty(); }));
}

// The screen is 1824 wide, which is 1024 for the left monitor plus 800 for the right one. The
// right one is just 600 high, so a cover made to the height of the screen would fail the size
// check.
TEST_F(X11HostTest, EveryOtherMonitorGetsABlackCoverWhoseInputIsTheSaversWindows) {
  // One screen shown on two monitors side by side, as RandR describes them.
  if (!Start({"-screen", "0", "1824x768x24"})) return;
  // An assignment in front of a shell command holds for that command alone, so it is put before
  // both xrandr calls below.
  const std::string display = "DISPLAY=" + xvfb_->Name() + " ";
  // The left monitor takes the server's own output, named screen, and so replaces the automatic
  // monitor; the right one is given no output. If either call fails the layout is not the one
  // tested, and the test is skipped.
  if (std::system((display + "xrandr --setmonitor left 1024/270x768/200+0+0 screen >/dev/null 2>&1 && " + display +
                   "xrandr --setmonitor right 800/210x600/160+1024+0 none >/dev/null 2>&1")
                      .c_str()) != 0)
    GTEST_SKIP() << "no xrandr to describe the monitors";
  Host& host = NewHost();
  EXPECT_EQ(host.DesktopWidth(), 1024) << "the desktop's size is the primary monitor's";
  const std::uint32_t window = OpenDesktopWindow(host);
  ASSERT_NE(window, 0u);
  host.ShowWindow(window, true);
  auto top = TopLevelsOnceShown();
  ASSERT_EQ(top.size(), 2u);
  // The order of the list follows the stacking, so the two windows are told apart by class and not
  // by position.
  const Seen& cover = top[0].wmClass == kClass ? top[1] : top[0];
  const Seen& saver = top[0].wmClass == kClass ? top[0] : top[1];
  EXPECT_EQ((std::array{saver.x, saver.y, saver.width, saver.height}), (std::array{0, 0, 1024, 768}));
  EXPECT_EQ((std::array{cover.x, cover.y, cover.width, cover.height}), (std::array{1024, 0, 800, 600}));
  EXPECT_TRUE(cover.viewable);
  // Throws away what showing the windows caused. polled_ is still empty at this point, so the
  // first event in it below is the click.
  Drain(host);

  // A click on the cover, as the server reports it.
  XEvent press{};
  press.xbutton.type = ButtonPress;
  press.xbutton.window = cover.id;
  press.xbutton.button = Button1;
  // Just the root coordinates are filled in; the event's own x and y stay 0. The saver's window
  // starts at 0,0, so 1100 is expected unchanged, whereas relative to the cover it would be 1100 -
  // 1024 = 76.
  press.xbutton.x_root = 1100;
  press.xbutton.y_root = 50;
  press.xbutton.same_screen = True;
  // The mask makes the server hand the event to the clients that selected button presses on the
  // cover, so it reaches the host if the host listens there.
  XSendEvent(observer_, cover.id, False, ButtonPressMask, &press);
  XFlush(observer_);
  ASSERT_TRUE(PollUntil(host, [&] { return !polled_.empty(); }));
  const auto& seen = polled_;
  EXPECT_EQ(seen[0].kind, Kind::ButtonDown);
  EXPECT_EQ(seen[0].window, window);
  EXPECT_EQ(seen[0].x, 1100) << "in the saver window's coordinates";

  host.CloseWindow(window);
  EXPECT_TRUE(PollUntil(host, [&] { return Children(DefaultRootWindow(observer_)).empty(); }))
      << "the covers go with the window";
}

TEST_F(X11HostTest, MonitorsLaidOverEachOtherGetNoCover) {
  // Two heads joined by Xinerama, 1024x768 and 800x600. The smaller lies within the larger, so a
  // cover for it would black out 800x600 pixels of the picture.
  if (!Start({"-screen", "0", "1024x768x24", "-screen", "1", "800x600x24", "+xinerama"})) return;
  Host& host = NewHost();
  const std::uint32_t window = OpenDesktopWindow(host);
  ASSERT_NE(window, 0u);
  host.ShowWindow(window, true);
  const auto top = TopLevelsOnceShown();
  ASSERT_EQ(top.size(), 1u) << "the second head lies inside the first: black over the picture is wrong";
  EXPECT_EQ((std::array{top[0].x, top[0].y, top[0].width, top[0].height}), (std::array{0, 0, 1024, 768}));
}

TEST_F(X11HostTest, TwoMonitorsOfOneSizeAtOnePlaceGetNoCover) {
  // A clone as RandR describes it: a second monitor with the first one's
  // place and size.
  if (!Start()) return;
  const std::string display = "DISPLAY=" + xvfb_->Name() + " ";
  // Given no output, the clone does not replace the automatic monitor. Both remain, each 1024x768
  // at 0,0.
  if (std::system((display + "xrandr --setmonitor clone 1024/270x768/200+0+0 none >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "no xrandr to describe the monitors";
  int listed = 0;
  XRRMonitorInfo* monitors = XRRGetMonitors(observer_, DefaultRootWindow(observer_), True, &listed);
  if (monitors != nullptr) XRRFreeMonitors(monitors);
  // Without this the test could pass on a server that knows a single monitor, where no cover is
  // expected anyway.
  ASSERT_EQ(listed, 2) << "the server lists both";
  Host& host = NewHost();
  const std::uint32_t window = OpenDesktopWindow(host);
  ASSERT_NE(window, 0u);
  host.ShowWindow(window, true);
  const auto top = TopLevelsOnceShown();
  ASSERT_EQ(top.size(), 1u) << "a cover on the clone would hide the picture";
  EXPECT_EQ(top[0].wmClass, kClass);
}

TEST_F(X11HostTest, InAGivenWindowTheSaverIsAChildThatFollowsItsSize) {
  if (!Start()) return;
  const Window given = XCreateSimpleWindow(observer_, DefaultRootWindow(observer_), 10, 10, 300, 200, 0, 0, 0);
  XMapWindow(observer_, given);
  // The host comes over another connection, and the order between two connections is not fixed.
  // The round trip makes sure that the given window exists and is mapped before the host asks for
  // its size.
  XSync(observer_, False);
  Host& host = NewHost({true, given, true});
  EXPECT_EQ(host.DesktopWidth(), 300);
  EXPECT_EQ(host.DesktopHeight(), 200);
  const std::uint32_t window = OpenDesktopWindow(host);
  ASSERT_NE(window, 0u);
  host.ShowWindow(window, true);
  host.FocusWindow(window);
  auto inside = ChildOnceShown(given);
  ASSERT_EQ(inside.size(), 1u) << "the saver's window never showed in the given one";
  EXPECT_EQ((std::array{inside[0].x, inside[0].y, inside[0].width, inside[0].height}), (std::array{0, 0, 300, 200}));
  // The one top-level window is the given one. A cover or a saver window made on the desktop by
  // mistake would raise the count.
  EXPECT_EQ(Children(DefaultRootWindow(observer_)).size(), 1u) << "no window of its own on the desktop";
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(observer_, &focus, &revert);
  // FocusWindow was called above, so this checks that the call takes no focus when the host draws
  // in a window it was given.
  EXPECT_NE(focus, inside[0].id) << "the focus stays the other program's";

  // The other program resizes its window and nobody tells the host directly: it has to notice by
  // itself while it is being polled.
  XResizeWindow(observer_, given, 400, 250);
  XFlush(observer_);
  EXPECT_TRUE(PollUntil(host, [&] {
    const auto now = Children(given);
    return now.size() == 1 && now[0].width == 400 && now[0].height == 250;
  }));

  // Destroying a window destroys its children too, so the saver's window goes without the host
  // having closed it. The request to close must name the window id the host gave out.
  XDestroyWindow(observer_, given);
  XFlush(observer_);
  EXPECT_TRUE(PollUntil(host, [&] {
    for (const InputEvent& event : polled_)
      if (event.kind == Kind::CloseRequest && event.window == window) return true;
    return false;
  })) << "the window it drew in is gone: the saver is asked to close";
}

// A window of depth 32 carries an alpha byte that a compositor may use. The palette has no alpha
// to offer, so the host itself has to fill that byte with 0xFF.
TEST_F(X11HostTest, InAGivenWindowWithAnAlphaChannelThePictureIsOpaque) {
  if (!Start()) return;
  XVisualInfo deep{};
  if (!XMatchVisualInfo(observer_, DefaultScreen(observer_), 32, TrueColor, &deep)) GTEST_SKIP() << "no 32-bit visual";
  XSetWindowAttributes attributes{};
  // The visual differs from the root's, so the window needs a colormap made for it and an explicit
  // border pixel. With the values copied from the parent the server refuses the window with
  // BadMatch.
  attributes.colormap = XCreateColormap(observer_, DefaultRootWindow(observer_), deep.visual, AllocNone);
  // Background and border pixel are both 0 from the zeroed attributes, which is black with an
  // alpha of 0. A pixel the host leaves undrawn can therefore be told from opaque black.
  const Window given = XCreateWindow(observer_, DefaultRootWindow(observer_), 0, 0, 320, 240, 0, 32, InputOutput,
                                     deep.visual, CWColormap | CWBorderPixel | CWBackPixel, &attributes);
  XMapWindow(observer_, given);
  XSync(observer_, False);
  Host& host = NewHost({true, given, true});
  const std::uint32_t window = OpenDesktopWindow(host);
  ASSERT_NE(window, 0u);
  host.ShowWindow(window, true);
  ASSERT_TRUE(host.EnterExclusiveMode(window, 640, 480));
  // The upper half of index 1, the lower of a black index 0: black too is
  // opaque, though the window's background was black before.
  std::vector<std::uint8_t> frame(640 * 480, 1);
  // 640 * 240 is the first byte of row 240. In the 320x240 window the picture has half its size,
  // so the change lies at y = 120: the probe at y = 100 reads row 200 of index 1, the one at y =
  // 200 reads row 400 of index 0.
  std::fill(frame.begin() + 640 * 240, frame.end(), std::uint8_t{0});
  std::array<PALETTEENTRY, 256> palette{};
  palette[1] = {200, 100, 50, 0};
  host.Present(frame.data(), 640, 480, 640, palette.data());
  const auto inside = ChildOnceShown(given);
  ASSERT_EQ(inside.size(), 1u) << "the saver's window never showed in the given one";
  auto pixelAt = [&](int x, int y) {
    // Reads the saver's window itself and not the root, whose depth of 24 has no alpha, and keeps
    // all 32 bits of the pixel.
    XImage* image = XGetImage(observer_, inside[0].id, x, y, 1, 1, AllPlanes, ZPixmap);
    const unsigned long pixel = image != nullptr ? XGetPixel(image, 0, 0) : 0;
    if (image != nullptr) XDestroyImage(image);
    return pixel;
  };
  struct Probe {
    const char* label;
    int x, y;
    unsigned long expected;
  } const probes[] = {
      {"index 1", 100, 100, 0xFFC86432u},
      {"the black index 0", 100, 200, 0xFF000000u},
  };
  for (const Probe& probe : probes) {
    SCOPED_TRACE(probe.label);
    unsigned long pixel = pixelAt(probe.x, probe.y);
    // The wait compares all 32 bits, colour and alpha together. The two checks after it are
    // separate, so a failure says which of them was wrong.
    for (int i = 0; i < 200 && pixel != probe.expected; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      pixel = pixelAt(probe.x, probe.y);
    }
    EXPECT_EQ(pixel & 0xFFFFFF, probe.expected & 0xFFFFFF);
    EXPECT_EQ(pixel >> 24, 0xFFu) << "the alpha channel";
  }
}

TEST_F(X11HostTest, AGivenWindowThatIsNoWindowGivesNoWindow) {
  if (!Start()) return;
  // The id names no window, so the server answers requests on it with an error. Xlib's default
  // handler would end the process on that; reaching the check below takes a host that turns the
  // error into a result of 0.
  Host& host = NewHost({true, 0x7ffffff, true});
  EXPECT_EQ(OpenDesktopWindow(host), 0u);
}

TEST_F(X11HostTest, TheFrameFillsTheWindowInThePalettesColours) {
  // 1280x960 is exactly twice 640x480, so each pixel of the frame becomes a square of 2x2 and the
  // edges can be checked to the pixel without bars or rounding.
  if (!Start({"-screen", "0", "1280x960x24"})) return;
  Host& host = NewHost();
  const std::uint32_t window = OpenDesktopWindow(host);
  ASSERT_NE(window, 0u);
  host.ShowWindow(window, true);
  ASSERT_TRUE(host.EnterExclusiveMode(window, 640, 480));
  // Eight bytes more than the visible row. Code that takes the width for the pitch would slip by
  // eight pixels with each row and bring padding into the picture.
  constexpr int kPitch = 648;
  // Every byte starts as index 9, which is white in the palette. The loops below overwrite the 640
  // visible bytes of each row, so 9 remains in the padding alone.
  std::vector<std::uint8_t> frame(kPitch * 480, 9);
  // The last row is tested before the last column, so the corner pixel 639,479 gets index 3 and
  // not 2. The wait for the last screen pixel below depends on that.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) frame[y * kPitch + x] = y == 479 ? 3 : x == 639 ? 2 : 1;
  std::array<PALETTEENTRY, 256> palette{};
  palette[1] = {200, 100, 50, 0};
  palette[2] = {10, 220, 30, 0};
  palette[3] = {40, 50, 240, 0};
  palette[9] = {255, 255, 255, 0};  // padding bytes must never show
  host.Present(frame.data(), 640, 480, kPitch, palette.data());
  // at() throws on an empty list, so a window that never showed ends the test with a failure.
  const Window shown = TopLevelsOnceShown().at(0).id;
  // The host's requests reach the server in their own time.
  auto pixelAt = [&](int x, int y) {
    XImage* one = XGetImage(observer_, shown, x, y, 1, 1, AllPlanes, ZPixmap);
    const unsigned long pixel = one != nullptr ? XGetPixel(one, 0, 0) & 0xFFFFFF : 0;
    if (one != nullptr) XDestroyImage(one);
    return pixel;
  };
  auto waitFor = [&](int x, int y, unsigned long pixel) {
    for (int i = 0; i < 200 && pixelAt(x, y) != pixel; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return pixelAt(x, y);
  };
  // Index 3 is 40,50,240, which is 0x2832F0. The wait for the lower right corner comes before the
  // whole image is read, so the probes do not look at a half-drawn frame.
  ASSERT_EQ(waitFor(1279, 959, 0x2832F0u), 0x2832F0u) << "the frame's last pixel came";
  XImage* image = XGetImage(observer_, shown, 0, 0, 1280, 960, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  auto rgb = [&](int x, int y) {
    const unsigned long pixel = XGetPixel(image, x, y);
    return std::array<unsigned long, 3>{pixel >> 16 & 0xFF, pixel >> 8 & 0xFF, pixel & 0xFF};
  };
  // Halving the screen position gives the frame's pixel: 1278 and 1279 both come from column 639,
  // and row 959 comes from row 479. Checking both halves of the last column shows that the
  // enlargement goes right up to the edge.
  struct Probe {
    const char* label;
    int x, y;
    std::array<unsigned long, 3> expected;
  } const probes[] = {
      {"the first pixel", 0, 0, {200, 100, 50}},
      {"the middle", 640, 480, {200, 100, 50}},
      {"the last column, twice as wide", 1278, 10, {10, 220, 30}},
      {"the last column's other half", 1279, 10, {10, 220, 30}},
      {"the last row", 10, 959, {40, 50, 240}},
  };
  for (const Probe& probe : probes) {
    SCOPED_TRACE(probe.label);
    EXPECT_EQ(rgb(probe.x, probe.y), probe.expected);
  }
  XDestroyImage(image);

  // A second frame that changes one pixel changes just its square.
  frame[100 * kPitch + 100] = 3;
  host.Present(frame.data(), 640, 480, kPitch, palette.data());
  EXPECT_EQ(waitFor(201, 201, 0x2832F0u), 0x2832F0u) << "the changed pixel's square";
  EXPECT_EQ(pixelAt(199, 199), 0xC86432u) << "its neighbour as before";
}

TEST_F(X11HostTest, WithoutSharedMemoryTheFrameShowsAllTheSame) {
  // The server is started with the shared memory extension switched off, so the host has to send
  // its pictures over the connection.
  if (!Start({"-screen", "0", "1024x768x24", "-extension", "MIT-SHM"})) return;
  int opcode = 0, event = 0, error = 0;
  // Makes sure that the switch worked; otherwise the test would pass through the ordinary path and
  // prove nothing.
  ASSERT_FALSE(XQueryExtension(observer_, "MIT-SHM", &opcode, &event, &error)) << "the server still offers MIT-SHM";
  Host& host = NewHost();
  ASSERT_NE(ShowExclusive(host), 0u);
  auto frame = OneIndexFrame(1);
  // The picture is enlarged 1.6 times here, from 640x480 to 1024x768. Screen row 767 therefore
  // comes from frame row 479, the one given index 2.
  for (int x = 0; x < 640; ++x) frame[479 * 640 + x] = 2;
  const auto palette = Palette();
  host.Present(frame.data(), 640, 480, 640, palette.data());
  EXPECT_EQ(WaitForScreenPixel(512, 100, kOne), kOne) << "the middle of the frame";
  EXPECT_EQ(WaitForScreenPixel(512, 767, kTwo), kTwo) << "the last row, sent last";
  // Position 320,240 in the frame is 512,384 on the screen, since 320 * 1.6 = 512 and 240 * 1.6 =
  // 384. The rest of the frame is unchanged, so this checks the update after a first full picture.
  frame[240 * 640 + 320] = 2;
  host.Present(frame.data(), 640, 480, 640, palette.data());
  EXPECT_EQ(WaitForScreenPixel(512, 384, kTwo), kTwo) << "a changed pixel of the next frame";
}

// The window's background is black: a frame of a black colour 0 needs only
// its other pixels sent at first, but a colour 0 of another colour must be
// drawn everywhere it is.
TEST_F(X11HostTest, AColourZeroThatIsNotBlackIsDrawnWhereTheBackgroundShowedBefore) {
  if (!Start()) return;
  Host& host = NewHost();
  ASSERT_NE(ShowExclusive(host), 0u);
  auto frame = OneIndexFrame(0);
  // Row 100 begins at screen row 160 at a scale of 1.6, which is where the first probe looks.
  for (int x = 0; x < 640; ++x) frame[100 * 640 + x] = 1;  // something else in the frame too
  const auto palette = Palette();
  host.Present(frame.data(), 640, 480, 640, palette.data());
  EXPECT_EQ(WaitForScreenPixel(0, 160, kOne), kOne) << "the row of index 1";
  EXPECT_EQ(WaitForScreenPixel(512, 384, kZero), kZero) << "the middle, of index 0";
  EXPECT_EQ(WaitForScreenPixel(1023, 767, kZero), kZero) << "the last pixel, of index 0";

  // A black colour 0 after it is a change of everything of index 0.
  const auto black = Palette(0);
  // The frame's bytes are the same as before and just palette entry 0 differs. A host that
  // compared indices alone would find nothing to send and leave the old colour standing.
  host.Present(frame.data(), 640, 480, 640, black.data());
  EXPECT_EQ(WaitForScreenPixel(512, 384, 0u), 0u);
}

TEST_F(X11HostTest, TheLastFrameIsShownAgainAfterASeriesOfExposures) {
  if (!Start()) return;
  Host& host = NewHost();
  const std::uint32_t window = ShowExclusive(host);
  ASSERT_NE(window, 0u);
  const auto frame = OneIndexFrame(1);
  const auto palette = Palette();
  host.Present(frame.data(), 640, 480, 640, palette.data());
  ASSERT_EQ(WaitForScreenPixel(150, 150, kOne), kOne);
  const Window shown = TopLevelsOnceShown().at(0).id;
  // The observer hears the exposures too, to see that they came as a series.
  XSelectInput(observer_, shown, ExposureMask);

  // A window of another program over the picture, and a smaller one over
  // that; the first going leaves a ring of the picture to be drawn again: a
  // series of several rectangles.
  auto other = [&](int x, int y, int size, unsigned long colour) {
    XSetWindowAttributes attributes{};
    // Marks the windows as ones no window manager should handle, so they appear exactly at the
    // place and size asked for.
    attributes.override_redirect = True;
    attributes.background_pixel = colour;
    const Window made = XCreateWindow(observer_, DefaultRootWindow(observer_), x, y, size, size, 0, CopyFromParent,
                                      InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(observer_, made);
    return made;
  };
  // The outer window covers 100 to 399 in both directions, the inner one 200 to 299. When the
  // outer goes, the uncovered area is a square with a hole, which one rectangle cannot describe.
  // The host is not polled again until the ring is checked below.
  const Window outer = other(100, 100, 300, 0xFFFFFF);
  other(200, 200, 100, 0x808080);
  ASSERT_EQ(WaitForScreenPixel(150, 150, 0xFFFFFFu), 0xFFFFFFu) << "the other program's window";
  XUnmapWindow(observer_, outer);
  XFlush(observer_);

  int exposures = 0;
  bool last = false;
  for (int i = 0; i < 300 && !last; ++i) {
    while (XPending(observer_) > 0) {
      XEvent event;
      XNextEvent(observer_, &event);
      if (event.type != Expose || event.xexpose.window != shown) continue;
      ++exposures;
      // The count in an exposure event tells how many more of the same series follow, so 0 marks
      // the last one. A series of four arrives as 3, 2, 1, 0.
      last = event.xexpose.count == 0;
    }
    if (!last) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(last) << "no exposure of the saver's window";
  // A single rectangle would mean that the windows did not form a ring, and the redrawing after a
  // series would go untested.
  EXPECT_GT(exposures, 1) << "the exposures came as one rectangle, not a series";

  // Four points inside 100 to 399 and outside 200 to 299: the upper left, the right side, the
  // bottom and near the lower right corner. Redrawing just the last rectangle of the series would
  // miss some of them.
  const std::array<std::array<int, 2>, 4> ring = {{{150, 150}, {350, 250}, {250, 350}, {390, 390}}};
  for (const auto& [x, y] : ring) {
    SCOPED_TRACE(::testing::Message() << "at " << x << "," << y);
    unsigned long seen = 0;
    // A copy of each binding for the lambda: clang 14 cannot capture one.
    EXPECT_TRUE(PollUntil(host, [&, x = x, y = y] { return (seen = ScreenPixel(x, y)) == kOne; }))
        << "the window shows " << std::hex << seen << " where the frame was";
  }
  // A cover of the desktop lies above everything: it goes back over the
  // smaller window too, and the frame shows there as well.
  EXPECT_TRUE(PollUntil(host, [&] { return ScreenPixel(250, 250) == kOne; })) << "the smaller window stays above";
}

TEST_F(X11HostTest, AGivenWindowResizedInOneDirectionIsFollowedAndFilledAgain) {
  if (!Start()) return;
  // Placed at 0,0 without a border, so a position in the given window is the same position on the
  // screen and ScreenPixel can be used as it is.
  const Window given = XCreateSimpleWindow(observer_, DefaultRootWindow(observer_), 0, 0, 300, 200, 0, 0, 0);
  XMapWindow(observer_, given);
  XSync(observer_, False);
  Host& host = NewHost({true, given, true});
  const std::uint32_t window = OpenDesktopWindow(host);
  ASSERT_NE(window, 0u);
  host.ShowWindow(window, true);
  ASSERT_TRUE(host.EnterExclusiveMode(window, 640, 480));
  const auto frame = OneIndexFrame(1);
  const auto palette = Palette();
  host.Present(frame.data(), 640, 480, 640, palette.data());
  ASSERT_EQ(WaitForScreenPixel(150, 100, kOne), kOne);

  // Each row a new size in one direction only, and where the picture and
  // the black bars beside it now are (the frame fitted with its shape kept).
  struct Case {
    const char* label;
    int width, height;
    std::vector<std::array<int, 3>> probes;  // x, y, picture (1) or bar (0)
  } const cases[] = {
      {"taller only: bars above and below", 300, 265, {{150, 5, 0}, {150, 20, 1}, {150, 259, 0}, {150, 240, 1}}},
      {"wider only: bars left and right", 380, 265, {{5, 130, 0}, {15, 130, 1}, {374, 130, 0}, {364, 130, 1}}},
      {"shorter only", 380, 150, {{5, 75, 0}, {100, 75, 1}, {380 - 5, 75, 0}}},
      {"narrower only", 160, 150, {{80, 5, 0}, {80, 75, 1}, {80, 144, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // No new frame is presented in this loop. After each resize the host has to draw the last one
    // again in the new size and clear the bars.
    XResizeWindow(observer_, given, c.width, c.height);
    XFlush(observer_);
    EXPECT_TRUE(PollUntil(host, [&] {
      const auto now = Children(given);
      return now.size() == 1 && now[0].width == c.width && now[0].height == c.height;
    })) << "the saver's window follows";
    for (const auto& [x, y, picture] : c.probes) {
      // Bars are expected black, which the given window's own background is too.
      const unsigned long expected = picture ? kOne : 0u;
      unsigned long seen = 0;
      EXPECT_TRUE(PollUntil(host, [&, x = x, y = y] { return (seen = ScreenPixel(x, y)) == expected; }))
          << "at " << x << "," << y << " " << std::hex << seen << " instead of " << expected;
    }
  }
}

TEST_F(X11HostTest, TheFocusMovingToACoverIsNoSwitchToAnotherApplication) {
  if (!Start({"-screen", "0", "1824x768x24"})) return;
  const std::string display = "DISPLAY=" + xvfb_->Name() + " ";
  if (std::system((display + "xrandr --setmonitor left 1024/270x768/200+0+0 screen >/dev/null 2>&1 && " + display +
                   "xrandr --setmonitor right 800/210x600/160+1024+0 none >/dev/null 2>&1")
                      .c_str()) != 0)
    GTEST_SKIP() << "no xrandr to describe the monitors";
  Host& host = NewHost();
  const std::uint32_t window = OpenDesktopWindow(host);
  ASSERT_NE(window, 0u);
  host.ShowWindow(window, true);
  const auto top = TopLevelsOnceShown();
  ASSERT_EQ(top.size(), 2u);
  const Window saver = top[0].wmClass == kClass ? top[0].id : top[1].id;
  const Window cover = top[0].wmClass == kClass ? top[1].id : top[0].id;
  const Window elsewhere = XCreateSimpleWindow(observer_, DefaultRootWindow(observer_), 1100, 100, 50, 50, 0, 0, 0);
  XMapWindow(observer_, elsewhere);
  // The focus can be set just on a viewable window, else the server answers with BadMatch. The
  // round trip makes sure the window is mapped before the cases use it.
  XSync(observer_, False);
  auto focused = [&] {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(observer_, &focus, &revert);
    return focus;
  };

  struct Case {
    const char* label;
    Window to;
    bool lost;
  } const cases[] = {
      {"to the saver's cover", cover, false},
      {"to another program's window", elsewhere, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case starts from the saver's window having the focus, since the case before it has
    // moved the focus away.
    host.FocusWindow(window);
    ASSERT_TRUE(PollUntil(host, [&] { return focused() == saver; })) << "the saver's window has the focus";
    // Drops what regaining the focus produced, so a FocusLost found below belongs to the change
    // this case makes.
    polled_.clear();
    XSetInputFocus(observer_, c.to, RevertToParent, CurrentTime);
    // A click after it, which the host reads after the focus change: once it
    // came, so did everything the focus change gave.
    XEvent press{};
    press.xbutton.type = ButtonPress;
    press.xbutton.window = saver;
    press.xbutton.button = Button1;
    press.xbutton.same_screen = True;
    // The server passes events to the host in order, so the click works as an end mark. It is what
    // makes the absence of FocusLost in the first case certain, without waiting for a time to run
    // out.
    XSendEvent(observer_, saver, False, ButtonPressMask, &press);
    XFlush(observer_);
    ASSERT_TRUE(PollUntil(host, [&] {
      for (const InputEvent& event : polled_)
        if (event.kind == Kind::ButtonDown) return true;
      return false;
    })) << "the click after the focus change";
    // The focus must really have moved; otherwise the first case would report no loss for the
    // wrong reason.
    EXPECT_EQ(focused(), c.to);
    bool lost = false;
    for (const InputEvent& event : polled_) lost = lost || event.kind == Kind::FocusLost;
    EXPECT_EQ(lost, c.lost);
  }
}

TEST_F(X11HostTest, ACloseSignalEndsAWaitForInputAtOnce) {
  if (!Start()) return;
  Host& host = NewHost();
  const std::uint32_t window = OpenDesktopWindow(host);
  ASSERT_NE(window, 0u);
  host.ShowWindow(window, true);
  // Until the host has read all the server had to say, so the wait below
  // sleeps.
  for (int quiet = 0, i = 0; quiet < 3 && i < 100; ++i) {
    quiet = Drain(host).empty() ? quiet + 1 : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The waiting thread blocks the signal, so only the host's own wake-up can
  // end its sleep (a signal taken on that thread would cut any sleep short);
  // another thread takes it once the wait sleeps. The host sleeps at most a
  // safety net of a quarter second at a time; "at once" is well under that,
  // in one of a few tries, so a busy machine does not fail the test.
  const pid_t waiter = static_cast<pid_t>(syscall(SYS_gettid));
  auto sleepingInPoll = [waiter] {
    std::ifstream status("/proc/self/task/" + std::to_string(waiter) + "/syscall");
    long number = -1;
    status >> number;
    return number == SYS_poll || number == SYS_ppoll;
  };
  sigset_t term;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  std::int64_t fastestMs = -1;
  for (int attempt = 0; attempt < 3 && !(fastestMs >= 0 && fastestMs < 100); ++attempt) {
    std::atomic<std::int64_t> sentNs{0};
    std::thread sender([&] {
      for (int i = 0; i < 500 && !sleepingInPoll(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      sentNs = desktop::MonotonicNowNs();
      raise(SIGTERM);  // taken on this thread
    });
    pthread_sigmask(SIG_BLOCK, &term, nullptr);
    {
      saver_test::StepDeadline deadline(std::chrono::seconds(10), "the wait for input a close signal is to end",
                                        ServerGroup());
      host.WaitForInput();
    }
    const std::int64_t returnedNs = desktop::MonotonicNowNs();
    sender.join();
    pthread_sigmask(SIG_UNBLOCK, &term, nullptr);
    InputEvent event;
    ASSERT_TRUE(host.PollInput(event));
    EXPECT_EQ(event.kind, Kind::CloseRequest);
    EXPECT_EQ(event.window, 0u) << "the desktop's request";
    const std::int64_t tookMs = (returnedNs - sentNs) / 1'000'000;
    if (fastestMs < 0 || tookMs < fastestMs) fastestMs = tookMs;
  }
  EXPECT_LT(fastestMs, 100) << "the wait ended only " << fastestMs << " ms after the signal";
}

TEST_F(X11HostTest, HidingTheWindowLosesTheDisplayAndShowingItBringsItBack) {
  if (!Start()) return;
  Host& host = NewHost();
  const std::uint32_t window = OpenDesktopWindow(host);
  ASSERT_NE(window, 0u);
  host.ShowWindow(window, true);
  ASSERT_TRUE(host.EnterExclusiveMode(window, 640, 480));
  EXPECT_TRUE(host.DisplayAvailable());
  const Window shown = TopLevelsOnceShown().at(0).id;

  // Unmapped by someone else, as a window manager does when it iconifies.
  XUnmapWindow(observer_, shown);
  XFlush(observer_);
  ASSERT_TRUE(PollUntil(host, [&] { return !host.DisplayAvailable(); }));
  auto reported = [&](Kind kind) {
    for (const InputEvent& event : polled_)
      if (event.kind == kind && event.window == window) return true;
    return false;
  };
  // The state and the event are two separate signs of the same loss, and the program has to get
  // both.
  EXPECT_TRUE(reported(Kind::DisplayLost));
  XMapWindow(observer_, shown);
  XFlush(observer_);
  ASSERT_TRUE(PollUntil(host, [&] { return host.DisplayAvailable() && reported(Kind::DisplayBack); }));

  host.ShowWindow(window, false);
  // No polling in between: once ShowWindow has returned, the answer must already be the new one,
  // in both directions.
  EXPECT_FALSE(host.DisplayAvailable()) << "hidden by the program itself";
  host.ShowWindow(window, true);
  EXPECT_TRUE(host.DisplayAvailable());
}

TEST_F(X11HostTest, AStartThatLosesTheClassToAnotherIsAskedToCloseUnseen) {
  if (!Start()) return;
  Host& first = NewHost();
  const std::uint32_t firstWindow = OpenDesktopWindow(first);
  first.AnnounceWindowClass(kClass);
  first.ShowWindow(firstWindow, true);
  Host& second = NewHost();
  // Both hosts live in this process and share the private folder, so the second finds there what
  // the first has announced.
  EXPECT_TRUE(second.WindowClassListedElsewhere(kClass));
  const std::uint32_t late = OpenDesktopWindow(second);
  ASSERT_NE(late, 0u);
  second.AnnounceWindowClass(kClass);
  second.ShowWindow(late, true);
  second.FocusWindow(late);
  // Read once and without waiting: the request to close must already be in the queue when the
  // calls above have returned. It has to be the first event, ahead of anything that showing or
  // focusing might cause.
  const auto events = Drain(second);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0].kind, Kind::CloseRequest);
  EXPECT_EQ(events[0].window, late);
  int viewable = 0;
  // The search stops as soon as one window of the class is viewable, which is the first host's.
  // Counting the viewable windows then shows whether the second start put up one of its own.
  for (const Seen& seen : TopLevelsOnceShown()) viewable += seen.viewable ? 1 : 0;
  EXPECT_EQ(viewable, 1) << "only the first start's window shows";
}

TEST_F(X11HostTest, WhenTheServerEndsTheProgramEndsAtOnceWithZero) {
  if (!Start()) return;
  const pid_t saver = fork();
  if (saver == 0) {
    // The child makes its own host after the fork and leaves the observer's connection alone, as
    // both processes share that socket. The loop below has no way out, so the child cannot run on
    // into the rest of the test; just the process ending stops it.
    auto host = CreateX11Host(xvfb_->Name().c_str(), {});
    const std::uint32_t window = OpenDesktopWindow(*host);
    host->ShowWindow(window, true);
    for (;;) host->WaitForInput();
  }
  ASSERT_GT(saver, 0);
  // Whichever way the test ends, the child goes with it.
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      // WNOHANG gives 0 while the child is still running. Then it is killed and waited for, so
      // that no zombie is left behind.
      if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
  } reaper{saver};
  // Until its window shows.
  ASSERT_FALSE(TopLevelsOnceShown().empty()) << "the saver's window never showed";
  // Closed before the server is killed, because Xlib ends the process when it uses a connection
  // that has broken, and here that would be the test itself. The null pointer keeps TearDown from
  // closing it twice.
  XCloseDisplay(observer_);
  observer_ = nullptr;
  // SIGKILL gives the server no chance to take leave of its clients, so the child just sees its
  // connection break.
  kill(xvfb_->Pid(), SIGKILL);
  int status = -1;
  pid_t ended = 0;
  for (int i = 0; i < 100 && ended == 0; ++i) {
    ended = waitpid(saver, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (ended == 0) FAIL() << "still running a second after its server ended";
  // The child has been waited for, so its pid may be given to another process. Zero tells the
  // reaper to leave it alone.
  reaper.pid = 0;
  // False if a signal ended the child, so a crash is not taken for an orderly end with status 0.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Whether another client can grab the keyboard or the pointer now (it lets
// go of a grab it gets at once).
bool ObserverCanGrab(Display* observer, Window on, bool keyboard) {
  // The grab fails with AlreadyGrabbed while another client holds the device, but also when the
  // window is not viewable. Callers therefore pass a window that is mapped.
  const int result = keyboard ? XGrabKeyboard(observer, on, False, GrabModeAsync, GrabModeAsync, CurrentTime)
                              : XGrabPointer(observer, on, False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                                             None, None, CurrentTime);
  if (result == GrabSuccess) {
    if (keyboard) XUngrabKeyboard(observer, CurrentTime);
    else XUngrabPointer(observer, CurrentTime);
  }
  // The release is carried out by the server before this returns, so the probe does not stand in
  // the way of the host's next attempt to grab.
  XSync(observer, False);
  return result == GrabSuccess;
}

// The answer may also be None or PointerRoot instead of a window, so the tests just compare it
// with the ids they know.
Window FocusOf(Display* observer) {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(observer, &focus, &revert);
  return focus;
}

TEST_F(X11HostTest, TheCoverHoldsKeyboardAndPointerNoWindowManagerTouchesItAndGivesTheFocusBack) {
  if (!Start()) return;
  const Window app = XCreateSimpleWindow(observer_, DefaultRootWindow(observer_), 0, 0, 300, 200, 0, 0, 0);
  XMapWindow(observer_, app);
  XSync(observer_, False);
  // Gives the focus a known owner before the saver starts, so the end of the test can check that
  // it went back to this very window. The round trip before it has made the window viewable, as
  // setting the focus requires.
  XSetInputFocus(observer_, app, RevertToParent, CurrentTime);
  XSync(observer_, False);
  Host& host = NewHost();
  const std::uint32_t window = OpenDesktopWindow(host);
  host.ShowWindow(window, true);
  host.FocusWindow(window);
  const auto top = Children(DefaultRootWindow(observer_));
  const auto saver = std::find_if(top.begin(), top.end(), [](const Seen& seen) { return seen.wmClass == kClass; });
  ASSERT_NE(saver, top.end());
  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(observer_, saver->id, &attributes));
  EXPECT_TRUE(attributes.override_redirect) << "a window manager would place, stack and focus it by its own rules";
  EXPECT_TRUE(PollUntil(host, [&] {
    return FocusOf(observer_) == saver->id && !ObserverCanGrab(observer_, app, true) &&
           !ObserverCanGrab(observer_, app, false);
  })) << "focused, with keyboard and pointer grabbed";

  // Closing has to undo three things: the focus goes back to the earlier window, and keyboard and
  // pointer are released. They are polled for together, as the server may take the requests at
  // different moments.
  host.CloseWindow(window);
  EXPECT_TRUE(PollUntil(host, [&] {
    return FocusOf(observer_) == app && ObserverCanGrab(observer_, app, true) &&
           ObserverCanGrab(observer_, app, false);
  })) << "the focus back where it was, both devices free";
}

TEST_F(X11HostTest, AGrabAnotherClientHoldsIsTriedAgainUntilItIsFree) {
  if (!Start()) return;
  const Window app = XCreateSimpleWindow(observer_, DefaultRootWindow(observer_), 0, 0, 300, 200, 0, 0, 0);
  XMapWindow(observer_, app);
  XSync(observer_, False);
  // The observer takes the keyboard before the host exists, so the host's first attempt to grab it
  // has to fail.
  ASSERT_EQ(XGrabKeyboard(observer_, app, False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
  XSync(observer_, False);
  Host& host = NewHost();
  const std::uint32_t window = OpenDesktopWindow(host);
  host.ShowWindow(window, true);
  host.FocusWindow(window);
  for (int i = 0; i < 5; ++i) {  // a few frames while another client holds it
    Drain(host);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  XUngrabKeyboard(observer_, CurrentTime);
  XSync(observer_, False);
  // The host was asked for the focus just once, while the keyboard was taken. Getting it now means
  // that the host tries again by itself while it is polled.
  EXPECT_TRUE(PollUntil(host, [&] { return !ObserverCanGrab(observer_, app, true); }))
      << "the host grabbed the keyboard once it was free";
  host.CloseWindow(window);
}

TEST_F(X11HostTest, AnotherClientTakingTheFocusFromTheCoverIsALossOfActivation) {
  if (!Start()) return;
  const Window app = XCreateSimpleWindow(observer_, DefaultRootWindow(observer_), 0, 0, 300, 200, 0, 0, 0);
  XMapWindow(observer_, app);
  XSync(observer_, False);
  Host& host = NewHost();
  const std::uint32_t window = OpenDesktopWindow(host);
  host.ShowWindow(window, true);
  host.FocusWindow(window);
  // Waits until the host has the keyboard, since the case tested is a change of focus during that
  // grab.
  ASSERT_TRUE(PollUntil(host, [&] { return !ObserverCanGrab(observer_, app, true); }));
  polled_.clear();
  XSetInputFocus(observer_, app, RevertToParent, CurrentTime);
  XSync(observer_, False);
  EXPECT_TRUE(PollUntil(host, [&] {
    return std::any_of(polled_.begin(), polled_.end(),
                       [&](const InputEvent& e) { return e.kind == Kind::FocusLost && e.window == window; });
  })) << "the focus went to another client's window while the keyboard was grabbed";
  host.CloseWindow(window);
  EXPECT_TRUE(PollUntil(host, [&] { return ObserverCanGrab(observer_, app, true); }));
  // The other window did not have the focus before the saver started, so it can have it now just
  // because of the observer's own request, which closing the saver must not undo.
  EXPECT_EQ(FocusOf(observer_), app) << "the focus stays where the other client put it";
}

TEST_F(X11HostTest, InAGivenWindowNothingIsGrabbed) {
  if (!Start()) return;
  const Window given = XCreateSimpleWindow(observer_, DefaultRootWindow(observer_), 10, 10, 300, 200, 0, 0, 0);
  XMapWindow(observer_, given);
  XSync(observer_, False);
  Host& host = NewHost({true, given, true});
  const std::uint32_t window = OpenDesktopWindow(host);
  host.ShowWindow(window, true);
  host.FocusWindow(window);
  ASSERT_TRUE(PollUntil(host, [&] { return Children(given).size() == 1 && Children(given)[0].viewable; }));
  // Gives the host a few rounds in which a grab tried again later would also happen, before the
  // two checks below.
  for (int i = 0; i < 5; ++i) Drain(host);
  EXPECT_TRUE(ObserverCanGrab(observer_, given, true));
  EXPECT_TRUE(ObserverCanGrab(observer_, given, false));
  host.CloseWindow(window);
}

// Whether the pointer's shape at the moment shows anything (XFixes: the
// server's current cursor image, wherever it comes from).
bool PointerShows(Display* observer) {
  XFixesCursorImage* image = XFixesGetCursorImage(observer);
  // A failed read counts as visible, so a wait for the pointer to disappear cannot succeed because
  // of it.
  if (image == nullptr) return true;
  bool shows = false;
  // The top byte of each pixel is its alpha. A pointer counts as hidden when all its pixels are
  // fully transparent; one pixel that is not makes it visible.
  for (int i = 0; i < image->width * image->height; ++i) shows = shows || (image->pixels[i] >> 24) != 0;
  XFree(image);
  return shows;
}

TEST_F(X11HostTest, ThePointerIsHiddenOverTheSaverAndEveryCoverWhileItShows) {
  if (!Start({"-screen", "0", "1824x768x24"})) return;
  int event = 0, error = 0;
  if (!XFixesQueryExtension(observer_, &event, &error)) GTEST_SKIP() << "no XFIXES to read the pointer's shape";
  const std::string display = "DISPLAY=" + xvfb_->Name() + " ";
  if (std::system((display + "xrandr --setmonitor left 1024/270x768/200+0+0 screen >/dev/null 2>&1 && " + display +
                   "xrandr --setmonitor right 800/210x600/160+1024+0 none >/dev/null 2>&1")
                      .c_str()) != 0)
    GTEST_SKIP() << "no xrandr to describe the monitors";
  const Window root = DefaultRootWindow(observer_);
  XWarpPointer(observer_, None, root, 0, 0, 0, 0, 500, 400);
  XSync(observer_, False);
  // Starting from a visible pointer proves that the later change is the host's doing.
  ASSERT_TRUE(PointerShows(observer_)) << "the desktop's own pointer shows before the saver";
  Host& host = NewHost();
  const std::uint32_t window = OpenDesktopWindow(host);
  host.SetCursorVisible(false);
  host.ShowWindow(window, true);
  host.FocusWindow(window);
  // The first point lies on the saver and the second on the cover. The third lies below the right
  // monitor, which ends at y = 600, so it is over neither window, and a pointer shape set on the
  // windows alone would not hide it there.
  for (const auto& [x, y] : {std::pair{500, 400}, std::pair{1400, 300}, std::pair{1500, 700}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    XWarpPointer(observer_, None, root, 0, 0, 0, 0, x, y);
    XSync(observer_, False);
    EXPECT_TRUE(PollUntil(host, [&] { return !PointerShows(observer_); }));
  }
  host.SetCursorVisible(true);
  host.CloseWindow(window);
  EXPECT_TRUE(PollUntil(host, [&] { return PointerShows(observer_); })) << "back once the saver is gone";
}

}  // namespace
}  // namespace platform::x11
