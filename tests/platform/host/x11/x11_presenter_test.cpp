// The presenter on a private Xvfb: after any run of frames, each sent as
// only what changed, the window holds exactly the last frame enlarged whole
// (sharp_scaler.h) with black bars, at every kind of enlargement.
#include <gtest/gtest.h>

#include "ddraw/palette_convert.h"
#include "host/picture/frame_scaling.h"
#include "host/picture/sharp_scaler.h"
#include "host/x11/x11_presenter.h"
#include "descriptor_dropping_proxy.h"
#include "private_xvfb.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace platform::x11 {
namespace {

using testing::DescriptorDroppingProxy;
using testing::PrivateXvfb;

constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 480;
constexpr int kPitch = 656;  // rows padded, as a surface's are

// Frames like the saver's: black, with boxes of mixed colours that move,
// change inside, touch the frame's edges and leave single pixels behind.
class FrameSequence {
 public:
  explicit FrameSequence(unsigned seed) : random_(seed), indices_(std::size_t{kPitch} * kFrameHeight, 0) {
    for (int i = 1; i < 256; ++i)
      palette_[static_cast<std::size_t>(i)] = {static_cast<BYTE>(random_()), static_cast<BYTE>(random_()),
                                               static_cast<BYTE>(random_()), 0};
    for (std::size_t i = 0; i < indices_.size(); ++i)
      if (i % kPitch >= kFrameWidth) indices_[i] = 77;  // padding: never shown
  }

  void Next(int step) {
    for (int y = 0; y < kFrameHeight; ++y)
      std::fill_n(indices_.begin() + static_cast<std::ptrdiff_t>(y) * kPitch, kFrameWidth, std::uint8_t{0});
    for (int box = 0; box < 12; ++box) {
      // Positions that run off every edge in turn.
      const int x = (box * 97 + step * (3 + box)) % (kFrameWidth + 100) - 60;
      const int y = (box * 53 + step * (2 + box % 4)) % (kFrameHeight + 80) - 50;
      const int w = 20 + box * 7;
      const int h = 15 + box * 5;
      for (int row = std::max(0, y); row < std::min(kFrameHeight, y + h); ++row)
        for (int column = std::max(0, x); column < std::min(kFrameWidth, x + w); ++column)
          if ((row + column + box) % 5 != 0) Set(column, row, static_cast<std::uint8_t>(1 + (box * 31 + step) % 255));
    }
    for (int i = 0; i < 6; ++i)
      Set(static_cast<int>(random_() % kFrameWidth), static_cast<int>(random_() % kFrameHeight),
          static_cast<std::uint8_t>(1 + random_() % 255));
    Set(0, 0, static_cast<std::uint8_t>(step % 2 ? 5 : 0));
    Set(kFrameWidth - 1, kFrameHeight - 1, static_cast<std::uint8_t>(step % 3 ? 9 : 0));
  }

  const std::uint8_t* Indices() const { return indices_.data(); }
  const PALETTEENTRY* Palette() const { return palette_.data(); }
  // The index of the first pixel that is not of index 0.
  std::uint8_t AnIndexShown() const {
    for (int y = 0; y < kFrameHeight; ++y)
      for (int x = 0; x < kFrameWidth; ++x)
        if (const std::uint8_t index = indices_[static_cast<std::size_t>(y) * kPitch + x]) return index;
    return 0;
  }
  // One channel of one palette entry, by half its range.
  void ShiftChannel(std::uint8_t index, BYTE PALETTEENTRY::*channel) { palette_[index].*channel ^= 0x80; }

 private:
  void Set(int x, int y, std::uint8_t value) { indices_[static_cast<std::size_t>(y) * kPitch + x] = value; }

  std::mt19937 random_;
  std::vector<std::uint8_t> indices_;
  std::array<PALETTEENTRY, 256> palette_{};
};

// The window's whole picture for a frame, worked out directly: the frame
// enlarged over its rectangle in one go, black around it.
std::vector<std::uint32_t> Expected(const FrameSequence& frames, int width, int height) {
  const desktop::FrameScale scale = desktop::FrameScaleFor(kFrameWidth, kFrameHeight, width, height);
  std::array<std::uint32_t, 256> colours{};
  for (int i = 0; i < 256; ++i) colours[static_cast<std::size_t>(i)] = PackPixel(frames.Palette()[i], {16, 8, 0, 0});
  desktop::SharpScaler scaler;
  scaler.Fit(kFrameWidth, kFrameHeight, scale.rect.width, scale.rect.height);
  std::vector<std::uint32_t> picture(static_cast<std::size_t>(width) * height, 0);
  scaler.Scale(frames.Indices(), kPitch, colours.data(), {0, 0, scale.rect.width, scale.rect.height},
               picture.data() + static_cast<std::ptrdiff_t>(scale.rect.y) * width + scale.rect.x, width * 4);
  return picture;
}

// A window over the whole screen, mapped, as the saver's is.
Window CoverScreen(Display* display, int width, int height) {
  const int screen = DefaultScreen(display);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = BlackPixel(display, screen);
  const Window window =
      XCreateWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(width),
                    static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWOverrideRedirect | CWBackPixel, &attributes);
  XMapWindow(display, window);
  XSync(display, False);
  return window;
}

// How the window, read through observer, differs from expected: empty
// when it does not.
std::string Differing(Display* observer, Window window, int width, int height,
                      const std::vector<std::uint32_t>& expected) {
  XImage* image = XGetImage(observer, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
  if (image == nullptr) return std::string("no image");
  int count = 0;
  std::string first;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const auto got = static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
      const std::uint32_t want = expected[static_cast<std::size_t>(y) * width + x];
      if (got == want) continue;
      if (count++ == 0)
        first = " first at " + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(got) + " for " +
                std::to_string(want);
    }
  XDestroyImage(image);
  return count == 0 ? std::string() : std::to_string(count) + " pixels differ;" + first;
}

// Waits, within a bounded time, for the window to hold expected; what it
// last saw otherwise.
std::string DifferingAfterAWhile(Display* observer, Window window, int width, int height,
                                 const std::vector<std::uint32_t>& expected) {
  std::string seen = Differing(observer, window, width, height, expected);
  for (int i = 0; i < 200 && !seen.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    seen = Differing(observer, window, width, height, expected);
  }
  return seen;
}

// How the presenter reaches the server: directly, or through a relay that
// passes no descriptor (descriptor_dropping_proxy.h).
enum class Connection { kDirect, kWithoutDescriptors };

// Shows 24 moving frames on a window of width x height on a private Xvfb,
// and after every sixth the window must hold that frame enlarged whole, as
// another client reads it (directly). inUse is called while the presenter
// lives.
void ShowsEveryFrameWhole(int width, int height, PixelSharing sharing,
                          const std::function<void(const X11Presenter&)>& inUse = nullptr,
                          Connection connection = Connection::kDirect) {
  PrivateXvfb xvfb({"-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24"});
  if (xvfb.Name().empty()) GTEST_SKIP() << "no Xvfb";
  std::unique_ptr<DescriptorDroppingProxy> proxy;
  if (connection == Connection::kWithoutDescriptors) {
    proxy = std::make_unique<DescriptorDroppingProxy>(xvfb.Name());
    ASSERT_NE(proxy->Name(), "") << proxy->Why();
  }
  Display* display = XOpenDisplay(proxy ? proxy->Name().c_str() : xvfb.Name().c_str());
  ASSERT_NE(display, nullptr);
  const int screen = DefaultScreen(display);
  const Window window = CoverScreen(display, width, height);
  auto presenter = std::make_unique<X11Presenter>(display, window, DefaultVisual(display, screen),
                                                  DefaultDepth(display, screen), kFrameWidth, kFrameHeight, width,
                                                  height, sharing);
  // A reader of its own, as another client sees the screen.
  Display* observer = XOpenDisplay(xvfb.Name().c_str());
  ASSERT_NE(observer, nullptr);

  FrameSequence frames(static_cast<unsigned>(width * 7 + height));
  for (int step = 0; step < 24; ++step) {
    frames.Next(step);
    presenter->Present(frames.Indices(), kPitch, frames.Palette());
    // Every few frames, and after the last, the whole window is compared;
    // the presenter's requests reach the server in their own time.
    if (step % 6 != 5) continue;
    SCOPED_TRACE("after frame " + std::to_string(step));
    ASSERT_EQ(DifferingAfterAWhile(observer, window, width, height, Expected(frames, width, height)), "");
  }
  if (inUse) inUse(*presenter);
  presenter.reset();
  XCloseDisplay(observer);
  XCloseDisplay(display);
}

class X11PresenterTest : public ::testing::TestWithParam<std::array<int, 2>> {};

TEST_P(X11PresenterTest, AfterEveryFrameTheWindowHoldsThatFrameEnlargedWhole) {
  ShowsEveryFrameWhole(GetParam()[0], GetParam()[1], PixelSharing::kMemoryFile);
}

// Frames go on being sent while the server reads nothing (another client
// holds it): the pixels they wait in are not written over before the
// server has read them, however many frames the program sends meanwhile.
TEST(X11PresenterPool, FramesSentWhileTheServerIsHeldShowAsSentOnceItReadsThem) {
  constexpr int kWidth = 1920;
  constexpr int kHeight = 1080;
  PrivateXvfb xvfb({"-screen", "0", std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24"});
  if (xvfb.Name().empty()) GTEST_SKIP() << "no Xvfb";
  Display* display = XOpenDisplay(xvfb.Name().c_str());
  ASSERT_NE(display, nullptr);
  const int screen = DefaultScreen(display);
  const Window window = CoverScreen(display, kWidth, kHeight);
  auto presenter = std::make_unique<X11Presenter>(display, window, DefaultVisual(display, screen),
                                                  DefaultDepth(display, screen), kFrameWidth, kFrameHeight, kWidth,
                                                  kHeight);
  FrameSequence frames(11);
  frames.Next(0);
  presenter->Present(frames.Indices(), kPitch, frames.Palette());  // the checked first frame
  Display* holder = XOpenDisplay(xvfb.Name().c_str());
  ASSERT_NE(holder, nullptr);
  XGrabServer(holder);
  XSync(holder, False);
  // The server is let go a while after the frames below have begun (the
  // presenter may wait for it meanwhile).
  std::thread release([holder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    XUngrabServer(holder);
    XFlush(holder);
  });
  // More frames than the pool holds at this size.
  for (int step = 1; step < 24; ++step) {
    frames.Next(step);
    presenter->Present(frames.Indices(), kPitch, frames.Palette());
  }
  release.join();
  Display* observer = XOpenDisplay(xvfb.Name().c_str());
  ASSERT_NE(observer, nullptr);
  EXPECT_EQ(DifferingAfterAWhile(observer, window, kWidth, kHeight, Expected(frames, kWidth, kHeight)), "");
  presenter.reset();
  XCloseDisplay(observer);
  XCloseDisplay(holder);
  XCloseDisplay(display);
}

// The same indices again with one colour changed in one channel alone:
// the window shows the new colour on that frame, whichever channel it is.
TEST(X11PresenterPalette, AChangeOfOneChannelAloneShowsOnTheNextFrame) {
  constexpr int kWidth = 1280;
  constexpr int kHeight = 960;
  PrivateXvfb xvfb({"-screen", "0", std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24"});
  if (xvfb.Name().empty()) GTEST_SKIP() << "no Xvfb";
  Display* display = XOpenDisplay(xvfb.Name().c_str());
  ASSERT_NE(display, nullptr);
  const int screen = DefaultScreen(display);
  const Window window = CoverScreen(display, kWidth, kHeight);
  auto presenter = std::make_unique<X11Presenter>(display, window, DefaultVisual(display, screen),
                                                  DefaultDepth(display, screen), kFrameWidth, kFrameHeight, kWidth,
                                                  kHeight);
  Display* observer = XOpenDisplay(xvfb.Name().c_str());
  ASSERT_NE(observer, nullptr);
  FrameSequence frames(5);
  frames.Next(0);
  presenter->Present(frames.Indices(), kPitch, frames.Palette());
  ASSERT_EQ(DifferingAfterAWhile(observer, window, kWidth, kHeight, Expected(frames, kWidth, kHeight)), "");
  const std::uint8_t shown = frames.AnIndexShown();
  ASSERT_NE(shown, 0);
  const std::pair<const char*, BYTE PALETTEENTRY::*> channels[] = {
      {"blue", &PALETTEENTRY::peBlue}, {"green", &PALETTEENTRY::peGreen}, {"red", &PALETTEENTRY::peRed}};
  for (const auto& [name, channel] : channels) {
    SCOPED_TRACE(std::string(name) + " alone of index " + std::to_string(shown));
    frames.ShiftChannel(shown, channel);
    presenter->Present(frames.Indices(), kPitch, frames.Palette());
    ASSERT_EQ(DifferingAfterAWhile(observer, window, kWidth, kHeight, Expected(frames, kWidth, kHeight)), "");
  }
  presenter.reset();
  XCloseDisplay(observer);
  XCloseDisplay(display);
}

std::string SizeName(const ::testing::TestParamInfo<std::array<int, 2>>& info) {
  return std::to_string(info.param[0]) + "x" + std::to_string(info.param[1]);
}

// The frame's own size, whole factors, the common smooth ones (1.6, 2.25,
// 4.5), odd sizes that leave a ragged last period, and a screen smaller than
// the frame.
INSTANTIATE_TEST_SUITE_P(Sizes, X11PresenterTest,
                         ::testing::Values(std::array<int, 2>{640, 480}, std::array<int, 2>{1280, 960},
                                           std::array<int, 2>{1024, 768}, std::array<int, 2>{1366, 768},
                                           std::array<int, 2>{1920, 1080}, std::array<int, 2>{2560, 1440},
                                           std::array<int, 2>{1001, 723}, std::array<int, 2>{3840, 2160},
                                           std::array<int, 2>{500, 333}),
                         SizeName);

// The System V segments this process created, each with whether it is
// already marked for removal (it goes with its last user), from the
// kernel's list.
std::vector<std::pair<int, bool>> SegmentsOfThisProcess() {
  std::vector<std::pair<int, bool>> found;
  std::ifstream list("/proc/sysvipc/shm");
  std::string line;
  std::getline(list, line);  // the heading
  while (std::getline(list, line)) {
    std::istringstream fields(line);
    long key = 0, shmid = 0, size = 0, cpid = 0;
    std::string perms;
    fields >> key >> shmid >> perms >> size >> cpid;
    if (cpid == getpid()) found.emplace_back(static_cast<int>(shmid), (std::stoi(perms, nullptr, 8) & 01000) != 0);
  }
  return found;
}

// Each way of sharing the pixels shows the same frames; the memory file
// leaves the kernel no segment at all, and the System V segment is marked
// for removal while it is in use, so neither outlives a killed program.
struct SharingCase {
  const char* name;
  PixelSharing asked;
};

class X11PresenterSharingTest : public ::testing::TestWithParam<SharingCase> {};

TEST_P(X11PresenterSharingTest, ShowsTheSameFramesAndLeavesNothingBehind) {
  const PixelSharing asked = GetParam().asked;
  const bool segmentsListed = std::ifstream("/proc/sysvipc/shm").good();
  const auto before = SegmentsOfThisProcess();
  ShowsEveryFrameWhole(1366, 768, asked, [&](const X11Presenter& presenter) {
    // Xvfb offers every way.
    EXPECT_EQ(presenter.Sharing(), asked);
    if (!segmentsListed) return;
    auto made = SegmentsOfThisProcess();
    std::erase_if(made, [&](const auto& segment) { return std::ranges::count(before, segment) > 0; });
    if (asked == PixelSharing::kSystemV) {
      ASSERT_EQ(made.size(), 1u);
      EXPECT_TRUE(made[0].second) << "segment " << made[0].first << " is not marked for removal";
    } else {
      EXPECT_TRUE(made.empty()) << made.size() << " segments made";
    }
  });
}

// A server that refuses the memory file (its descriptor never reaches it)
// is given a System V segment instead, and shows the same frames; the
// segment is marked for removal as ever.
TEST(X11PresenterSharing, AServerThatRefusesTheMemoryFileGetsASystemVSegment) {
  const bool segmentsListed = std::ifstream("/proc/sysvipc/shm").good();
  const auto before = SegmentsOfThisProcess();
  ShowsEveryFrameWhole(
      1366, 768, PixelSharing::kMemoryFile,
      [&](const X11Presenter& presenter) {
        EXPECT_EQ(presenter.Sharing(), PixelSharing::kSystemV);
        if (!segmentsListed) return;
        auto made = SegmentsOfThisProcess();
        std::erase_if(made, [&](const auto& segment) { return std::ranges::count(before, segment) > 0; });
        ASSERT_EQ(made.size(), 1u);
        EXPECT_TRUE(made[0].second) << "segment " << made[0].first << " is not marked for removal";
      },
      Connection::kWithoutDescriptors);
}

INSTANTIATE_TEST_SUITE_P(Ways, X11PresenterSharingTest,
                         ::testing::Values(SharingCase{"MemoryFile", PixelSharing::kMemoryFile},
                                           SharingCase{"SystemV", PixelSharing::kSystemV},
                                           SharingCase{"InTheRequests", PixelSharing::kNone}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::x11
