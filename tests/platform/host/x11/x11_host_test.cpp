// The X11 host on a private Xvfb, watched through a connection of the
// test's own: the windows as desktop tools see them (full screen, covers on
// the other monitors, a child of a given window that follows it), the frame
// on the window, a lost claim on the window directory, and the end of the
// server.
#include <gtest/gtest.h>

#include "host/x11/x11_host.h"
#include "private_xvfb.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace platform::x11 {
namespace {

using Kind = InputEvent::Kind;
using testing::PrivateXvfb;

constexpr const char* kClass = "DirectXScreenSaverClass";
// How long a test waits for the server to show what the host asked of it:
// the host only flushes its requests, and the server acts on them in its own
// time, later still on a busy machine. A deadline for liveness, not a speed.
constexpr auto kSettle = std::chrono::seconds(10);

// A window as the server has it, seen through the test's own connection.
struct Seen {
  Window id;
  std::string wmClass;
  int x, y, width, height;
  bool viewable;
};
void PrintTo(const Seen& seen, std::ostream* out) {
  *out << "{0x" << std::hex << seen.id << std::dec << " \"" << seen.wmClass << "\" " << seen.width << "x"
       << seen.height << "+" << seen.x << "+" << seen.y << (seen.viewable ? " viewable}" : " unmapped}");
}
std::string Describe(const std::vector<Seen>& windows) { return ::testing::PrintToString(windows); }

bool TheSaverShows(const std::vector<Seen>& windows) {
  for (const Seen& seen : windows)
    if (seen.wmClass == kClass && seen.viewable) return true;
  return false;
}
bool OneViewable(const std::vector<Seen>& windows) { return windows.size() == 1 && windows[0].viewable; }
bool NoneLeft(const std::vector<Seen>& windows) { return windows.empty(); }

// A private folder for the window directory, so tests never meet a running
// saver or each other.
class PrivateRuntime {
 public:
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
    if (xvfb_->Name().empty()) {
      SkipBecause("no Xvfb to run on: " + xvfb_->Why());
      return false;
    }
    observer_ = XOpenDisplay(xvfb_->Name().c_str());
    EXPECT_NE(observer_, nullptr) << "no connection to our own Xvfb " << xvfb_->Name();
    return observer_ != nullptr;
  }
  static void SkipBecause(const std::string& why) { GTEST_SKIP() << why; }
  void TearDown() override {
    hosts_.clear();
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

  // The children of a window as the server has them now.
  std::vector<Seen> Children(Window parent) {
    XSync(observer_, False);
    Window root = 0, up = 0, *children = nullptr;
    unsigned count = 0;
    std::vector<Seen> seen;
    if (!XQueryTree(observer_, parent, &root, &up, &children, &count)) return seen;
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes attributes{};
      if (!XGetWindowAttributes(observer_, children[i], &attributes)) continue;
      XClassHint hint{};
      std::string wmClass;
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
  // The children of a window once the condition holds of them; at the
  // deadline the last look, for the test's expectations to report.
  template <typename Condition>
  std::vector<Seen> ChildrenOnce(Window parent, Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + kSettle;
    for (;;) {
      std::vector<Seen> seen = Children(parent);
      if (condition(seen) || std::chrono::steady_clock::now() > deadline) return seen;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  Window Root() const { return DefaultRootWindow(observer_); }
  // Polls the host, keeping its input in polled_, until the condition holds
  // (the server answers in its own time), at most kSettle.
  template <typename Condition>
  bool PollUntil(Host& host, Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + kSettle;
    for (;;) {
      for (const InputEvent& event : Drain(host)) polled_.push_back(event);
      if (condition()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // The focus once it is the window, else at the deadline what it is.
  Window FocusOnce(Window wanted) {
    const auto deadline = std::chrono::steady_clock::now() + kSettle;
    for (;;) {
      Window focus = 0;
      int revert = 0;
      XGetInputFocus(observer_, &focus, &revert);
      if (focus == wanted || std::chrono::steady_clock::now() > deadline) return focus;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  PrivateRuntime runtime_;
  std::unique_ptr<PrivateXvfb> xvfb_;
  Display* observer_ = nullptr;
  std::vector<std::unique_ptr<Host>> hosts_;
  std::vector<InputEvent> polled_;
};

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
  const auto top = ChildrenOnce(Root(), TheSaverShows);
  ASSERT_EQ(top.size(), 1u) << Describe(top);
  EXPECT_EQ(top[0].wmClass, kClass);
  EXPECT_EQ((std::array{top[0].x, top[0].y, top[0].width, top[0].height}), (std::array{0, 0, 1024, 768}));
  EXPECT_TRUE(top[0].viewable);
  EXPECT_EQ(FocusOnce(top[0].id), top[0].id) << "without a window manager the host gives it the focus itself";
  host.CloseWindow(window);
  const auto after = ChildrenOnce(Root(), NoneLeft);
  EXPECT_TRUE(after.empty()) << "still there " << std::chrono::seconds(kSettle).count() << " s after closing: "
                             << Describe(after);
}

TEST_F(X11HostTest, EveryOtherMonitorGetsABlackCoverWhoseInputIsTheSaversWindows) {
  // One screen shown on two monitors side by side, as RandR describes them.
  if (!Start({"-screen", "0", "1824x768x24"})) return;
  const std::string display = "DISPLAY=" + xvfb_->Name() + " ";
  if (std::system((display + "xrandr --setmonitor left 1024/270x768/200+0+0 screen >/dev/null 2>&1 && " + display +
                   "xrandr --setmonitor right 800/210x600/160+1024+0 none >/dev/null 2>&1")
                      .c_str()) != 0)
    GTEST_SKIP() << "no xrandr to describe the monitors";
  Host& host = NewHost();
  EXPECT_EQ(host.DesktopWidth(), 1024) << "the desktop's size is the primary monitor's";
  const std::uint32_t window = OpenDesktopWindow(host);
  ASSERT_NE(window, 0u);
  host.ShowWindow(window, true);
  // The covers are mapped before the saver's window, in one stream.
  auto top = ChildrenOnce(Root(), TheSaverShows);
  ASSERT_EQ(top.size(), 2u) << Describe(top);
  const Seen& cover = top[0].wmClass == kClass ? top[1] : top[0];
  const Seen& saver = top[0].wmClass == kClass ? top[0] : top[1];
  EXPECT_EQ((std::array{saver.x, saver.y, saver.width, saver.height}), (std::array{0, 0, 1024, 768}));
  EXPECT_EQ((std::array{cover.x, cover.y, cover.width, cover.height}), (std::array{1024, 0, 800, 600}));
  EXPECT_TRUE(cover.viewable);
  Drain(host);

  // A click on the cover, as the server reports it.
  XEvent press{};
  press.xbutton.type = ButtonPress;
  press.xbutton.window = cover.id;
  press.xbutton.button = Button1;
  press.xbutton.x_root = 1100;
  press.xbutton.y_root = 50;
  press.xbutton.same_screen = True;
  XSendEvent(observer_, cover.id, False, ButtonPressMask, &press);
  XFlush(observer_);
  ASSERT_TRUE(PollUntil(host, [&] { return !polled_.empty(); }));
  const auto& seen = polled_;
  EXPECT_EQ(seen[0].kind, Kind::ButtonDown);
  EXPECT_EQ(seen[0].window, window);
  EXPECT_EQ(seen[0].x, 1100) << "in the saver window's coordinates";

  host.CloseWindow(window);
  const auto after = ChildrenOnce(Root(), NoneLeft);
  EXPECT_TRUE(after.empty()) << "the covers go with the window: " << Describe(after);
}

TEST_F(X11HostTest, MonitorsLaidOverEachOtherGetNoCover) {
  if (!Start({"-screen", "0", "1024x768x24", "-screen", "1", "800x600x24", "+xinerama"})) return;
  Host& host = NewHost();
  const std::uint32_t window = OpenDesktopWindow(host);
  ASSERT_NE(window, 0u);
  host.ShowWindow(window, true);
  // A cover would have been made and mapped before the saver's window shows.
  const auto top = ChildrenOnce(Root(), TheSaverShows);
  ASSERT_TRUE(TheSaverShows(top)) << Describe(top);
  ASSERT_EQ(top.size(), 1u) << "the second head lies inside the first: black over the picture is wrong: "
                            << Describe(top);
  EXPECT_EQ((std::array{top[0].x, top[0].y, top[0].width, top[0].height}), (std::array{0, 0, 1024, 768}));
}

TEST_F(X11HostTest, InAGivenWindowTheSaverIsAChildThatFollowsItsSize) {
  if (!Start()) return;
  const Window given = XCreateSimpleWindow(observer_, DefaultRootWindow(observer_), 10, 10, 300, 200, 0, 0, 0);
  XMapWindow(observer_, given);
  XSync(observer_, False);
  Host& host = NewHost({true, given, true});
  EXPECT_EQ(host.DesktopWidth(), 300);
  EXPECT_EQ(host.DesktopHeight(), 200);
  const std::uint32_t window = OpenDesktopWindow(host);
  ASSERT_NE(window, 0u);
  host.ShowWindow(window, true);
  host.FocusWindow(window);
  auto inside = ChildrenOnce(given, OneViewable);
  ASSERT_TRUE(OneViewable(inside)) << Describe(inside);
  EXPECT_EQ((std::array{inside[0].x, inside[0].y, inside[0].width, inside[0].height}), (std::array{0, 0, 300, 200}));
  EXPECT_EQ(Children(DefaultRootWindow(observer_)).size(), 1u) << "no window of its own on the desktop";
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(observer_, &focus, &revert);
  EXPECT_NE(focus, inside[0].id) << "the focus stays the other program's";

  XResizeWindow(observer_, given, 400, 250);
  XFlush(observer_);
  EXPECT_TRUE(PollUntil(host, [&] {
    const auto now = Children(given);
    return now.size() == 1 && now[0].width == 400 && now[0].height == 250;
  }));

  XDestroyWindow(observer_, given);
  XFlush(observer_);
  EXPECT_TRUE(PollUntil(host, [&] {
    for (const InputEvent& event : polled_)
      if (event.kind == Kind::CloseRequest && event.window == window) return true;
    return false;
  })) << "the window it drew in is gone: the saver is asked to close";
}

TEST_F(X11HostTest, InAGivenWindowWithAnAlphaChannelThePictureIsOpaque) {
  if (!Start()) return;
  XVisualInfo deep{};
  if (!XMatchVisualInfo(observer_, DefaultScreen(observer_), 32, TrueColor, &deep)) GTEST_SKIP() << "no 32-bit visual";
  XSetWindowAttributes attributes{};
  attributes.colormap = XCreateColormap(observer_, DefaultRootWindow(observer_), deep.visual, AllocNone);
  const Window given = XCreateWindow(observer_, DefaultRootWindow(observer_), 0, 0, 320, 240, 0, 32, InputOutput,
                                     deep.visual, CWColormap | CWBorderPixel | CWBackPixel, &attributes);
  XMapWindow(observer_, given);
  XSync(observer_, False);
  Host& host = NewHost({true, given, true});
  const std::uint32_t window = OpenDesktopWindow(host);
  ASSERT_NE(window, 0u);
  host.ShowWindow(window, true);
  ASSERT_TRUE(host.EnterExclusiveMode(window, 640, 480));
  std::vector<std::uint8_t> frame(640 * 480, 1);
  std::array<PALETTEENTRY, 256> palette{};
  palette[1] = {200, 100, 50, 0};
  host.Present(frame.data(), 640, 480, 640, palette.data());
  const auto inside = ChildrenOnce(given, OneViewable);
  ASSERT_TRUE(OneViewable(inside)) << Describe(inside);
  unsigned long pixel = 0;
  for (int i = 0; i < 200 && (pixel & 0xFFFFFF) != 0xC86432u; ++i) {
    XImage* image = XGetImage(observer_, inside[0].id, 100, 100, 1, 1, AllPlanes, ZPixmap);
    if (image != nullptr) {
      pixel = XGetPixel(image, 0, 0);
      XDestroyImage(image);
    }
    if ((pixel & 0xFFFFFF) != 0xC86432u) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(pixel & 0xFFFFFF, 0xC86432u);
  EXPECT_EQ(pixel >> 24, 0xFFu) << "the alpha channel";
}

TEST_F(X11HostTest, AGivenWindowThatIsNoWindowGivesNoWindow) {
  if (!Start()) return;
  Host& host = NewHost({true, 0x7ffffff, true});
  EXPECT_EQ(OpenDesktopWindow(host), 0u);
}

TEST_F(X11HostTest, TheFrameFillsTheWindowInThePalettesColours) {
  if (!Start({"-screen", "0", "1280x960x24"})) return;
  Host& host = NewHost();
  const std::uint32_t window = OpenDesktopWindow(host);
  ASSERT_NE(window, 0u);
  host.ShowWindow(window, true);
  ASSERT_TRUE(host.EnterExclusiveMode(window, 640, 480));
  constexpr int kPitch = 648;
  std::vector<std::uint8_t> frame(kPitch * 480, 9);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) frame[y * kPitch + x] = y == 479 ? 3 : x == 639 ? 2 : 1;
  std::array<PALETTEENTRY, 256> palette{};
  palette[1] = {200, 100, 50, 0};
  palette[2] = {10, 220, 30, 0};
  palette[3] = {40, 50, 240, 0};
  palette[9] = {255, 255, 255, 0};  // padding bytes must never show
  host.Present(frame.data(), 640, 480, kPitch, palette.data());
  const auto top = ChildrenOnce(Root(), TheSaverShows);
  ASSERT_TRUE(TheSaverShows(top)) << Describe(top);
  const Window shown = top.at(0).id;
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
  ASSERT_EQ(waitFor(1279, 959, 0x2832F0u), 0x2832F0u) << "the frame's last pixel came";
  XImage* image = XGetImage(observer_, shown, 0, 0, 1280, 960, AllPlanes, ZPixmap);
  ASSERT_NE(image, nullptr);
  auto rgb = [&](int x, int y) {
    const unsigned long pixel = XGetPixel(image, x, y);
    return std::array<unsigned long, 3>{pixel >> 16 & 0xFF, pixel >> 8 & 0xFF, pixel & 0xFF};
  };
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

TEST_F(X11HostTest, HidingTheWindowLosesTheDisplayAndShowingItBringsItBack) {
  if (!Start()) return;
  Host& host = NewHost();
  const std::uint32_t window = OpenDesktopWindow(host);
  ASSERT_NE(window, 0u);
  host.ShowWindow(window, true);
  ASSERT_TRUE(host.EnterExclusiveMode(window, 640, 480));
  EXPECT_TRUE(host.DisplayAvailable());
  const auto top = ChildrenOnce(Root(), TheSaverShows);
  ASSERT_TRUE(TheSaverShows(top)) << Describe(top);
  const Window shown = top.at(0).id;

  // Unmapped by someone else, as a window manager does when it iconifies.
  XUnmapWindow(observer_, shown);
  XFlush(observer_);
  ASSERT_TRUE(PollUntil(host, [&] { return !host.DisplayAvailable(); }));
  auto reported = [&](Kind kind) {
    for (const InputEvent& event : polled_)
      if (event.kind == kind && event.window == window) return true;
    return false;
  };
  EXPECT_TRUE(reported(Kind::DisplayLost));
  XMapWindow(observer_, shown);
  XFlush(observer_);
  ASSERT_TRUE(PollUntil(host, [&] { return host.DisplayAvailable() && reported(Kind::DisplayBack); }));

  host.ShowWindow(window, false);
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
  EXPECT_TRUE(second.WindowClassListedElsewhere(kClass));
  const std::uint32_t late = OpenDesktopWindow(second);
  ASSERT_NE(late, 0u);
  second.AnnounceWindowClass(kClass);
  second.ShowWindow(late, true);
  second.FocusWindow(late);
  const auto events = Drain(second);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0].kind, Kind::CloseRequest);
  EXPECT_EQ(events[0].window, late);
  // Once the first start's window shows, the second's requests are the
  // only ones the server may not have acted on yet; it made none to show.
  const auto top = ChildrenOnce(Root(), TheSaverShows);
  int viewable = 0;
  for (const Seen& seen : top) viewable += seen.viewable ? 1 : 0;
  EXPECT_EQ(viewable, 1) << "only the first start's window shows: " << Describe(top);
}

TEST_F(X11HostTest, WhenTheServerEndsTheProgramEndsAtOnceWithZero) {
  if (!Start()) return;
  const pid_t saver = fork();
  if (saver == 0) {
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
      if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
  } reaper{saver};
  // Until its window shows.
  const auto shown = ChildrenOnce(Root(), TheSaverShows);
  ASSERT_TRUE(TheSaverShows(shown)) << "the saver's window never showed: " << Describe(shown);
  XCloseDisplay(observer_);
  observer_ = nullptr;
  kill(xvfb_->Pid(), SIGKILL);
  int status = -1;
  pid_t ended = 0;
  for (int i = 0; i < 100 && ended == 0; ++i) {
    ended = waitpid(saver, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (ended == 0) FAIL() << "still running a second after its server ended";
  reaper.pid = 0;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace platform::x11
