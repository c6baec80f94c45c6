// The SDL host on SDL's dummy video driver (no display needed): windows,
// signals as close requests, loss and return of the display, the frame's
// place and colours on the window's pixels; and the host without any display.
#include "host/sdl/sdl_host.h"

#include "host/picture/frame_scaling.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>

#include <array>
#include <chrono>
#include <thread>
#include <vector>

namespace platform {
namespace {

using Kind = InputEvent::Kind;

// A function taking a signal number and returning its handler. With no new action given, sigaction
// only reports the current one and changes nothing.
void (*HandlerOf(int signal))(int) {
  struct sigaction current {};
  sigaction(signal, nullptr, &current);
  return current.sa_handler;
}

class SdlHostTest : public ::testing::Test {
 protected:
  // The environment must be set before the host is created, so that SDL finds the dummy driver
  // chosen when it starts.
  SdlHostTest() {
    // No real box may pop up from a test: without a display SDL has nowhere
    // to show one.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // SIGTERM is set to its default before the host exists, whatever the test runner had
    // installed. The tests can then tell the host's handler from SIG_DFL, and see SIG_DFL again
    // once the host has ended.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigaction(SIGTERM, &byDefault, &savedTerm_);
    host = CreateSdlHost();
  }
  ~SdlHostTest() override {
    // The host goes first, since its end puts back the handler it found; the runner's own handler
    // is restored after that and so has the last word.
    host.reset();
    sigaction(SIGTERM, &savedTerm_, nullptr);
  }

  // Opens a window of the desktop's size and leaves it hidden. Returns the window's id, or 0 if it
  // could not be opened, which the tests check before using it.
  std::uint32_t OpenDesktopWindow() {
    HostWindowRequest request;
    request.title = "DirectX Quorvalin";
    request.className = "DirectXScreenSaverClass";
    request.width = host->DesktopWidth();
    request.height = host->DesktopHeight();
    return host->OpenWindow(request);
  }

  // Takes events until none is left. Tests also call it just to discard what opening and showing a
  // window queued, so that the next events they see come from their own action.
  std::vector<InputEvent> Drain() {
    std::vector<InputEvent> events;
    InputEvent event;
    while (host->PollInput(event)) events.push_back(event);
    return events;
  }

  static bool Has(const std::vector<InputEvent>& events, Kind kind, std::uint32_t window) {
    for (const InputEvent& event : events)
      if (event.kind == kind && event.window == window) return true;
    return false;
  }

  std::unique_ptr<Host> host;

 private:
  struct sigaction savedTerm_ {};
};

TEST_F(SdlHostTest, DesktopWindowCoversTheDesktop) {
  ASSERT_GT(host->DesktopWidth(), 0);
  ASSERT_GT(host->DesktopHeight(), 0);
  const std::uint32_t window = OpenDesktopWindow();
  ASSERT_NE(window, 0u);
  // The host's window ids are SDL's own, so a test can look behind the interface and ask SDL about
  // the window directly.
  SDL_Window* sdlWindow = SDL_GetWindowFromID(window);
  ASSERT_NE(sdlWindow, nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(sdlWindow), "DirectX Quorvalin");
  const Uint32 flags = SDL_GetWindowFlags(sdlWindow);
  EXPECT_TRUE(flags & SDL_WINDOW_HIDDEN) << "hidden until shown";
  EXPECT_TRUE(flags & SDL_WINDOW_BORDERLESS);
  EXPECT_TRUE(flags & SDL_WINDOW_FULLSCREEN_DESKTOP);
  host->ShowWindow(window, true);
  EXPECT_FALSE(SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_HIDDEN);
  host->CloseWindow(window);
  EXPECT_EQ(SDL_GetWindowFromID(window), nullptr);
}

TEST_F(SdlHostTest, SignalsAreCloseRequestsForTheHostsWholeLife) {
  EXPECT_NE(HandlerOf(SIGTERM), SIG_DFL) << "caught before any window, so a start-up ends cleanly too";
  // The handler has run by the time raise returns, so the request can be polled at once. Without a
  // handler the signal's default action would end the test program.
  raise(SIGTERM);
  auto events = Drain();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, Kind::CloseRequest);
  EXPECT_EQ(events[0].window, 0u) << "the desktop's request, for the program's windows";

  const std::uint32_t window = OpenDesktopWindow();
  ASSERT_NE(window, 0u);
  host->ShowWindow(window, true);
  // Empties the queue, because the check below expects exactly one event.
  Drain();
  raise(SIGHUP);
  events = Drain();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, Kind::CloseRequest);
  host->CloseWindow(window);

  host.reset();
  EXPECT_EQ(HandlerOf(SIGTERM), SIG_DFL) << "the host's end gives the signal back";
  host = CreateSdlHost();
}

TEST_F(SdlHostTest, WaitForInputReturnsWhenASignalArrives) {
  const std::uint32_t window = OpenDesktopWindow();
  ASSERT_NE(window, 0u);
  host->ShowWindow(window, true);
  Drain();
  const pthread_t waiter = pthread_self();
  std::thread sender([waiter] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Sent to the waiting thread in particular: raise in this thread would deliver the signal here
    // and would not interrupt the other thread's wait.
    pthread_kill(waiter, SIGTERM);
  });
  host->WaitForInput();
  // Joined before the assertion, which leaves the function on failure; destroying a thread that is
  // still joinable would end the program.
  sender.join();
  InputEvent event;
  ASSERT_TRUE(host->PollInput(event));
  EXPECT_EQ(event.kind, Kind::CloseRequest);
}

TEST_F(SdlHostTest, HidingLosesTheDisplayAndShowingBringsItBack) {
  const std::uint32_t window = OpenDesktopWindow();
  ASSERT_NE(window, 0u);
  host->ShowWindow(window, true);
  ASSERT_TRUE(host->EnterExclusiveMode(window, 640, 480));
  EXPECT_TRUE(host->DisplayAvailable());
  // This also empties the queue, so the loss and return found below come from hiding and showing
  // the window again.
  EXPECT_FALSE(Has(Drain(), Kind::DisplayBack, window)) << "the first showing is no return";

  host->ShowWindow(window, false);
  EXPECT_FALSE(host->DisplayAvailable());
  EXPECT_TRUE(Has(Drain(), Kind::DisplayLost, window));
  host->ShowWindow(window, true);
  EXPECT_TRUE(host->DisplayAvailable());
  EXPECT_TRUE(Has(Drain(), Kind::DisplayBack, window));
  host->LeaveExclusiveMode();
}

TEST_F(SdlHostTest, ExclusiveModeNeedsAWindowAndASize) {
  // No window has been opened yet, so this id belongs to none.
  EXPECT_FALSE(host->EnterExclusiveMode(12345, 640, 480));
  const std::uint32_t window = OpenDesktopWindow();
  ASSERT_NE(window, 0u);
  EXPECT_FALSE(host->EnterExclusiveMode(window, 0, 480));
  EXPECT_TRUE(host->EnterExclusiveMode(window, 640, 480));
  host->CloseWindow(window);  // closing leaves the mode too
  host->Present(std::vector<std::uint8_t>(640 * 480).data(), 640, 480, 640,
                std::array<PALETTEENTRY, 256>{}.data());  // nowhere to go: ignored
}

TEST_F(SdlHostTest, PresentedFrameFillsTheWindowInThePalettesColours) {
  const std::uint32_t window = OpenDesktopWindow();
  ASSERT_NE(window, 0u);
  host->ShowWindow(window, true);
  ASSERT_TRUE(host->EnterExclusiveMode(window, 640, 480));

  // Index 1 everywhere, 2 in the frame's last column, 3 in its last row.
  constexpr int kPitch = 648;
  // Each row has 648 bytes for 640 pixels. Everything starts as index 9, which is white in the
  // palette, and the loops overwrite only the visible part; a wrong step between rows would bring
  // white or shifted pixels into view. In the bottom right corner the row's index 3 wins over the
  // column's 2.
  std::vector<std::uint8_t> frame(kPitch * 480, 9);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) frame[y * kPitch + x] = y == 479 ? 3 : x == 639 ? 2 : 1;
  std::array<PALETTEENTRY, 256> palette{};
  palette[1] = {200, 100, 50, 0};
  palette[2] = {10, 220, 30, 0};
  palette[3] = {40, 50, 240, 0};
  palette[9] = {255, 255, 255, 0};  // padding bytes must never show
  host->Present(frame.data(), 640, 480, kPitch, palette.data());

  // The surface belongs to the window, so it is not freed here.
  SDL_Surface* surface = SDL_GetWindowSurface(SDL_GetWindowFromID(window));
  ASSERT_NE(surface, nullptr);
  ASSERT_EQ(surface->format->BytesPerPixel, 4);
  const desktop::FrameRect rect = desktop::FrameDestination(640, 480, surface->w, surface->h);
  const int left = rect.x;
  const int top = rect.y;
  auto colorAt = [&](int x, int y) {
    // The surface's pitch is in bytes, so the row is found with a byte pointer and only then read
    // as 32-bit pixels.
    const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch;
    Uint8 r, g, b;
    SDL_GetRGB(reinterpret_cast<const Uint32*>(row)[x], surface->format, &r, &g, &b);
    return std::array<int, 3>{r, g, b};
  };
  struct Probe {
    const char* label;
    int x;
    int y;
    std::array<int, 3> rgb;
  } const probes[] = {
      {"frame's first pixel", left, top, {200, 100, 50}},
      {"frame's last column", left + rect.width - 1, top + 10, {10, 220, 30}},
      {"frame's last row", left + 10, top + rect.height - 1, {40, 50, 240}},
      {"bar left of the frame", 0, surface->h / 2, {0, 0, 0}},
      {"bar right of the frame", surface->w - 1, surface->h / 2, {0, 0, 0}},
  };
  for (const Probe& probe : probes) {
    SCOPED_TRACE(probe.label);
    // A small surface can leave a probe outside its pixels, where reading would be invalid.
    if (probe.x < 0 || probe.x >= surface->w || probe.y < 0 || probe.y >= surface->h) continue;
    // With left at 0 the frame reaches both sides, and the bar probes would land on frame pixels
    // instead of black.
    if (left == 0 && probe.rgb == std::array<int, 3>{0, 0, 0}) continue;  // no bars at this size
    EXPECT_EQ(colorAt(probe.x, probe.y), probe.rgb);
  }
  host->LeaveExclusiveMode();
}

TEST_F(SdlHostTest, MessageBoxThatCannotBeShownAnswersZero) {
  EXPECT_EQ(host->ShowMessageBox(0, "text", "caption", MB_ICONEXCLAMATION), 0);
}

TEST_F(SdlHostTest, RefreshWaitsBlockUntilTheNextRefresh) {
  // The dummy display reports no refresh rate: 60 Hz.
  const std::uint32_t window = OpenDesktopWindow();
  ASSERT_TRUE(host->EnterExclusiveMode(window, 640, 480));
  // Started 10 ms after a refresh, for example, the three waits take about 6.7 + 16.7 + 16.7 = 40
  // ms, still above the limit of 33.3 ms.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 3; ++i) host->WaitForRefresh();
  // Each wait ends on a later refresh than the one before, so three waits
  // from anywhere between two refreshes span more than two periods.
  EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::microseconds(2 * 16'666))
      << "three refreshes at 60 Hz";
}

// Does without the fixture, which would select the dummy driver. Here the x11 driver is asked for
// with no display named, so the video start-up fails and each call has to cope with that.
TEST(SdlHostWithoutDisplay, SaysSoOnceAndOpensNothing) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  setenv("SDL_VIDEODRIVER", "x11", 1);
  auto host = CreateSdlHost();
  HostWindowRequest request;
  request.width = 100;
  request.height = 100;
  // Capturing starts after the host is created, so the message is expected from the calls below,
  // and from the first of them that needs the display.
  testing::internal::CaptureStderr();
  EXPECT_EQ(host->OpenWindow(request), 0u);
  EXPECT_EQ(host->OpenWindow(request), 0u);
  EXPECT_EQ(host->ShowMessageBox(0, "text", "caption", 0), 0);
  EXPECT_EQ(host->DesktopWidth(), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  const std::string expected = "quorvalin: no display available: ";
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the reason after it open. The search from position 1 then finds a second message if
  // there is one.
  ASSERT_EQ(said.rfind(expected, 0), 0u) << said;
  EXPECT_EQ(said.find(expected, 1), std::string::npos) << "said once: " << said;
  InputEvent event;
  EXPECT_FALSE(host->PollInput(event));
}

}  // namespace
}  // namespace platform
