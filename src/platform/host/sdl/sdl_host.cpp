#include "host/sdl/sdl_host.h"

#include "host/desktop/close_signals.h"
#include "host/single_instance/desktop_key.h"
#include "host/picture/sharp_scaler.h"
#include "host/desktop/frame_pacing.h"
#include "host/picture/pixel_format.h"
#include "host/picture/frame_scaling.h"
#include "host/sdl/sdl_covers.h"
#include "host/sdl/sdl_events.h"
#include "host/sdl/sdl_message_box.h"
#include "host/sdl/sdl_x11.h"
#include "host/sdl/sdl_video_driver.h"
#include "host/single_instance/window_directory.h"

#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
namespace {

std::string DirectoryFolder() {
  return desktop::WindowDirectory::LockFolder(std::getenv("XDG_RUNTIME_DIR"), std::getenv("HOME"));
}

// SDL shows its windows on X when it can, else on Wayland.
std::string DesktopKey() {
  const char* x = std::getenv("DISPLAY");
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  const bool wayland = driver != nullptr ? std::string_view(driver).starts_with("wayland") : x == nullptr || *x == 0;
  if (wayland) return desktop::WaylandDesktopKey(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_RUNTIME_DIR"));
  return desktop::X11DesktopKey(x);
}

using desktop::FrameRect;

// Why the display gave the saver no window, on one line, with SDL's reason
// when it has one.
void SayNoWindow(const char* what) {
  const char* reason = SDL_GetError();
  std::fprintf(stderr, "quorvalin: the %s display %s%s%s\n", SDL_GetCurrentVideoDriver(), what,
               *reason != '\0' ? ": " : "", reason);
}

// How long one wait for input sleeps at most before looking again. Only a
// safety net: every source of input wakes the wait itself.
constexpr int kWaitSafetyNetMs = 250;

class SdlHost final : public Host {
 public:
  SdlHost() : directory_(DirectoryFolder(), DesktopKey()) { desktop::CatchCloseSignals(); }
  ~SdlHost() override;

  int DesktopWidth() override { return DesktopMode().w; }
  int DesktopHeight() override { return DesktopMode().h; }

  std::uint32_t OpenWindow(const HostWindowRequest& request) override;
  void CloseWindow(std::uint32_t window) override;
  void ShowWindow(std::uint32_t window, bool visible) override;
  void PaintWindow(std::uint32_t window, COLORREF color) override;
  void FocusWindow(std::uint32_t window) override;
  void SetCursorVisible(bool visible) override;

  bool PollInput(InputEvent& event) override;
  void WaitForInput() override;

  int ShowMessageBox(std::uint32_t owner, const char* text, const char* caption, UINT style) override;

  bool EnterExclusiveMode(std::uint32_t window, int width, int height) override;
  void LeaveExclusiveMode() override;
  void Present(const std::uint8_t* indices, int width, int height, int pitch,
               const PALETTEENTRY* palette) override;
  void WaitForRefresh() override;
  bool DisplayAvailable() override;

  void AnnounceWindowClass(const char* className) override;
  void WithdrawWindowClass(const char* className) override { directory_.Withdraw(className); }
  bool WindowClassListedElsewhere(const char* className) override {
    return directory_.ListedElsewhere(className);
  }

 private:
  enum class Video { NotStarted, Ready, Unavailable };
  struct Window {
    SDL_Window* sdl = nullptr;
    bool createdFullscreen = false;
    bool painted = false;
    COLORREF background = 0;
    std::vector<SDL_Window*> covers;  // black, on the other displays
  };
  struct Exclusive {
    std::uint32_t window = 0;
    int width = 0;
    int height = 0;
    bool leaveFullscreen = false;
    // The window surface whose bars are already black.
    SDL_Surface* barsSurface = nullptr;
    int barsWidth = 0;
    int barsHeight = 0;
  };

  bool EnsureVideo();
  SDL_DisplayMode DesktopMode();
  Window* Find(std::uint32_t window);
  void ReadArrived();
  void ApplyAndTranslate(const SDL_Event& event);
  void SleepForInput();
  void OnExposedOrResized(const SDL_WindowEvent& event);
  void Fill(Window& window, COLORREF color);

  Video video_ = Video::NotStarted;
  std::map<std::uint32_t, Window> windows_;
  sdl::SdlEventTranslator translator_;
  sdl::CoverOwners coverOwners_;
  std::deque<InputEvent> pending_;
  desktop::WindowDirectory directory_;
  std::uint32_t lastOpened_ = 0;
  std::uint32_t suppressed_ = 0;  // another process took its class: never shown
  sdl::X11Connection x11_;
  Exclusive exclusive_;
  desktop::SharpScaler scaler_;  // fitted to the window surface's frame rectangle
  Uint32 fittedFormat_ = SDL_PIXELFORMAT_UNKNOWN;
  std::uint32_t colours_[256] = {};
  std::int64_t refreshOrigin_ = desktop::MonotonicNowNs();
  std::int64_t refreshPeriod_ = desktop::RefreshPeriodNs(0);
  std::int64_t lastFrame_ = refreshOrigin_;  // when the last frame was shown
};

SdlHost::~SdlHost() {
  for (auto& [id, window] : windows_) {
    sdl::CloseCovers(window.covers);
    SDL_DestroyWindow(window.sdl);
  }
  windows_.clear();
  desktop::ReleaseCloseSignals();
  if (video_ == Video::Ready) SDL_Quit();
}

bool SdlHost::EnsureVideo() {
  if (video_ != Video::NotStarted) return video_ == Video::Ready;
  // Signals are the host's own business (close_signals.h); a closed window
  // is the program's to act on, not the end of the event loop.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // The frame is drawn by the CPU into the window's own pixels; where the
  // display lets SDL write those itself (X), a GPU texture in between would
  // only add a copy (and, without a GPU, a software GL stack).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // The desktop keeps its own blanking and power saving while we run, as
  // it does for a screen saver on the platform.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // On Wayland: a borderless full-screen window needs no decorations, and
  // libdecor would only talk on standard error about missing plugins.
  SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "quorvalin: no display available: %s\n", SDL_GetError());
    video_ = Video::Unavailable;
    return false;
  }
  // Without a display SDL falls back to drivers that show nothing; a saver
  // nobody can see, or a box nobody can answer, would then run for ever.
  // Such a driver counts only when it was asked for by name (tests do).
  const char* driver = SDL_GetCurrentVideoDriver();
  if (sdl::ShowsNothing(driver) && !sdl::AskedFor(driver, SDL_getenv("SDL_VIDEODRIVER"))) {
    std::fprintf(stderr, "quorvalin: no display available: only SDL's %s video driver started\n", driver);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    video_ = Video::Unavailable;
    return false;
  }
  if (std::string_view(driver) == "wayland") {
    // Wayland gives a client no pixels of its own: SDL makes the window's
    // pixels a texture of a renderer (GL over EGL), where on X it writes
    // them straight to the server. Set before the first window surface.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
  }
  // The platform reports keys, not composed text.
  SDL_StopTextInput();
  video_ = Video::Ready;
  return true;
}

SDL_DisplayMode SdlHost::DesktopMode() {
  SDL_DisplayMode mode{};
  if (!EnsureVideo() || SDL_GetCurrentDisplayMode(0, &mode) != 0) return SDL_DisplayMode{};
  return mode;
}

SdlHost::Window* SdlHost::Find(std::uint32_t window) {
  auto found = windows_.find(window);
  return found == windows_.end() ? nullptr : &found->second;
}

std::uint32_t SdlHost::OpenWindow(const HostWindowRequest& request) {
  if (!EnsureVideo()) return 0;
  const SDL_DisplayMode desktop = DesktopMode();
  // A window over the whole desktop is a full-screen window, so that window
  // managers put it above their panels.
  const bool coversDesktop = request.x <= 0 && request.y <= 0 && request.x + request.width >= desktop.w &&
                             request.y + request.height >= desktop.h;
  SDL_ClearError();  // only this window's reason is reported
  Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
  if (coversDesktop) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* created = SDL_CreateWindow(request.title, request.x, request.y, std::max(request.width, 1),
                                         std::max(request.height, 1), flags);
  if (created == nullptr) {
    SayNoWindow("opens no window");
    return 0;
  }
  const std::uint32_t id = SDL_GetWindowID(created);
  if (id == 0) {
    SDL_DestroyWindow(created);
    return 0;
  }
  // Every frame and fill goes into the window's pixels. A window that gets
  // none would run unseen and deaf (no compositor maps a window that never
  // had a buffer), so it is no window at all.
  if (SDL_GetWindowSurface(created) == nullptr) {
    SayNoWindow("gives the window no pixels to draw in");
    SDL_DestroyWindow(created);
    return 0;
  }
  sdl::SetX11WindowClass(created, request.className);
  if (x11_.display == nullptr) sdl::X11ConnectionOf(created, x11_);
  windows_[id] = Window{created, coversDesktop, false, 0, {}};
  if (coversDesktop) {
    windows_[id].covers = sdl::OpenCovers(created, request.title);
    coverOwners_.Add(id, windows_[id].covers);
  }
  translator_.AddWindow(id);
  lastOpened_ = id;
  return id;
}

void SdlHost::CloseWindow(std::uint32_t window) {
  Window* found = Find(window);
  if (found == nullptr) return;
  if (exclusive_.window == window) LeaveExclusiveMode();
  translator_.RemoveWindow(window);
  coverOwners_.Remove(window);
  sdl::CloseCovers(found->covers);
  SDL_DestroyWindow(found->sdl);
  windows_.erase(window);
}

void SdlHost::AnnounceWindowClass(const char* className) {
  if (directory_.Announce(className) || lastOpened_ == 0) return;
  // Another start got there first: this window stays unseen and closes, so
  // exactly one remains.
  suppressed_ = lastOpened_;
  pending_.push_back(InputEvent::Of(InputEvent::Kind::CloseRequest, lastOpened_));
}

void SdlHost::ShowWindow(std::uint32_t window, bool visible) {
  Window* found = Find(window);
  if (found == nullptr || window == suppressed_) return;
  // The covers first, so the saver's own window is the last one shown and
  // the one a compositor gives the keyboard.
  if (visible) {
    sdl::ShowCovers(found->covers, true);
    SDL_ShowWindow(found->sdl);
  } else {
    SDL_HideWindow(found->sdl);
    sdl::ShowCovers(found->covers, false);
  }
}

void SdlHost::PaintWindow(std::uint32_t window, COLORREF color) {
  Window* found = Find(window);
  if (found == nullptr) return;
  found->painted = true;
  found->background = color;
  Fill(*found, color);
}

void SdlHost::FocusWindow(std::uint32_t window) {
  Window* found = Find(window);
  if (found == nullptr || window == suppressed_) return;
  SDL_RaiseWindow(found->sdl);
  SDL_SetWindowInputFocus(found->sdl);
}

void SdlHost::SetCursorVisible(bool visible) {
  if (!EnsureVideo()) return;
  SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void SdlHost::ApplyAndTranslate(const SDL_Event& original) {
  SDL_Event event = original;
  if (!sdl::ToOwner(event, coverOwners_)) return;
  if (event.type == SDL_WINDOWEVENT &&
      (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
    OnExposedOrResized(event.window);
  }
  translator_.Translate(event, pending_);
}

void SdlHost::ReadArrived() {
  if (desktop::TakeCloseSignal()) {
    pending_.push_back(InputEvent::Of(InputEvent::Kind::CloseRequest, 0));
  }
  if (video_ != Video::Ready) return;
  SDL_Event event;
  while (SDL_PollEvent(&event)) ApplyAndTranslate(event);
}

bool SdlHost::PollInput(InputEvent& event) {
  if (pending_.empty()) ReadArrived();
  if (pending_.empty()) return false;
  event = pending_.front();
  pending_.pop_front();
  return true;
}

void SdlHost::WaitForInput() {
  for (;;) {
    ReadArrived();
    if (!pending_.empty()) return;
    SleepForInput();
  }
}

void SdlHost::SleepForInput() {
  std::vector<pollfd> sources;
  if (desktop::CloseSignalFd() >= 0) sources.push_back({desktop::CloseSignalFd(), POLLIN, 0});
  if (video_ == Video::Ready) {
    if (x11_.display == nullptr) {
      // Not on X11 (or no window yet): SDL's own wait. It cannot watch our
      // descriptors, so it wakes regularly to look at them.
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, kWaitSafetyNetMs / 5)) ApplyAndTranslate(event);
      return;
    }
    // Events may already sit in Xlib's queue, where the socket shows nothing.
    if (sdl::X11EventsWaiting(x11_)) return;
    sources.push_back({x11_.fd, POLLIN, 0});
  }
  // Whatever wakes the poll is looked at by the caller's next ReadArrived.
  poll(sources.data(), sources.size(), kWaitSafetyNetMs);
}

int SdlHost::ShowMessageBox(std::uint32_t owner, const char* text, const char* caption, UINT style) {
  if (!EnsureVideo()) return 0;
  const SDL_MessageBoxButtonData ok{
      SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK, "OK"};
  Window* ownerWindow = Find(owner);
  SDL_MessageBoxData box{};
  box.flags = sdl::MessageBoxFlagsFor(style);
  box.window = ownerWindow != nullptr ? ownerWindow->sdl : nullptr;
  box.title = caption != nullptr ? caption : "";
  box.message = text != nullptr ? text : "";
  box.numbuttons = 1;
  box.buttons = &ok;

  // The box belongs to this program: the focus it takes from our windows
  // and gives back is no switch to another application.
  ReadArrived();
  const std::size_t before = pending_.size();
  int pressed = 0;
  const int shown = SDL_ShowMessageBox(&box, &pressed);
  if (ownerWindow != nullptr) FocusWindow(owner);
  ReadArrived();
  pending_.erase(std::remove_if(pending_.begin() + static_cast<std::ptrdiff_t>(before), pending_.end(),
                                [](const InputEvent& event) {
                                  return event.kind == InputEvent::Kind::FocusLost ||
                                         event.kind == InputEvent::Kind::FocusGained;
                                }),
                 pending_.end());
  if (shown != 0) {
    // The platform would have shown it; say why nothing came up.
    std::fprintf(stderr, "quorvalin: could not show a message box: %s\n", SDL_GetError());
    return 0;
  }
  // Closing the box by the desktop's close button answers its only button.
  return IDOK;
}

bool SdlHost::EnterExclusiveMode(std::uint32_t window, int width, int height) {
  Window* found = Find(window);
  if (found == nullptr || width <= 0 || height <= 0) return false;
  if (exclusive_.window != 0 && exclusive_.window != window) LeaveExclusiveMode();
  const bool fullscreen = (SDL_GetWindowFlags(found->sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (!fullscreen && SDL_SetWindowFullscreen(found->sdl, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return false;
  exclusive_ = Exclusive{};
  exclusive_.window = window;
  exclusive_.width = width;
  exclusive_.height = height;
  exclusive_.leaveFullscreen = !fullscreen && !found->createdFullscreen;

  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(found->sdl);
  refreshPeriod_ = desktop::RefreshPeriodNs(
      display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 ? mode.refresh_rate : 0);
  refreshOrigin_ = desktop::MonotonicNowNs();
  lastFrame_ = refreshOrigin_;
  // Black until the first frame comes.
  Fill(*found, RGB(0, 0, 0));
  return true;
}

void SdlHost::LeaveExclusiveMode() {
  const std::uint32_t window = exclusive_.window;
  const bool leaveFullscreen = exclusive_.leaveFullscreen;
  exclusive_ = Exclusive{};
  Window* found = Find(window);
  if (found == nullptr) return;
  if (leaveFullscreen) SDL_SetWindowFullscreen(found->sdl, 0);
  // The window shows its own background again, as before the mode.
  if (found->painted) Fill(*found, found->background);
}

void SdlHost::Present(const std::uint8_t* indices, int width, int height, int pitch,
                      const PALETTEENTRY* palette) {
  Window* found = Find(exclusive_.window);
  if (found == nullptr || indices == nullptr || palette == nullptr) return;
  if (width != exclusive_.width || height != exclusive_.height || pitch < width) return;
  SDL_Surface* surface = SDL_GetWindowSurface(found->sdl);
  if (surface == nullptr) return;
  const FrameRect rect = desktop::FrameDestination(width, height, surface->w, surface->h);
  if (rect.width == 0) return;
  // A new window surface (the window changed size) has no black bars yet.
  const bool wholeWindow = surface != exclusive_.barsSurface || surface->w != exclusive_.barsWidth ||
                           surface->h != exclusive_.barsHeight;
  SDL_Rect target{rect.x, rect.y, rect.width, rect.height};

  const SDL_PixelFormat& format = *surface->format;
  if (format.BytesPerPixel == 4 && format.Rloss == 0 && format.Gloss == 0 && format.Bloss == 0) {
    if (wholeWindow || fittedFormat_ != format.format) {
      // Colours mix byte by byte where each channel has a byte of its own.
      const bool mix = format.Rshift % 8 == 0 && format.Gshift % 8 == 0 && format.Bshift % 8 == 0;
      scaler_.Fit(width, height, rect.width, rect.height, mix);
      fittedFormat_ = format.format;
    }
    // Unused bits stay 0; an alpha channel is opaque.
    const desktop::PixelFormat layout{format.Rmask, format.Gmask, format.Bmask, format.Amask, 32};
    for (int i = 0; i < 256; ++i) colours_[i] = desktop::PixelOf(palette[i], layout);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
    if (wholeWindow) SDL_FillRect(surface, nullptr, SDL_MapRGB(&format, 0, 0, 0));
    scaler_.Scale(indices, pitch, colours_, {0, 0, rect.width, rect.height},
                  reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(rect.y) * surface->pitch) +
                      rect.x,
                  surface->pitch);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  } else {
    // Other pixel depths: SDL converts and scales an 8-bit surface over the
    // frame (SDL only reads it).
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(indices), width, height, 8,
                                                            pitch, SDL_PIXELFORMAT_INDEX8);
    if (frame == nullptr) return;
    SDL_Color colors[256];
    for (std::size_t i = 0; i < 256; ++i) colors[i] = {palette[i].peRed, palette[i].peGreen, palette[i].peBlue, 255};
    SDL_SetPaletteColors(frame->format->palette, colors, 0, 256);
    if (wholeWindow) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_BlitScaled(frame, nullptr, surface, &target);
    SDL_FreeSurface(frame);
  }
  exclusive_.barsSurface = surface;
  exclusive_.barsWidth = surface->w;
  exclusive_.barsHeight = surface->h;
  if (wholeWindow) {
    SDL_UpdateWindowSurface(found->sdl);
  } else {
    SDL_UpdateWindowSurfaceRects(found->sdl, &target, 1);
  }
}

void SdlHost::Fill(Window& window, COLORREF color) {
  SDL_Surface* surface = SDL_GetWindowSurface(window.sdl);
  if (surface == nullptr) return;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, GetRValue(color), GetGValue(color), GetBValue(color)));
  SDL_UpdateWindowSurface(window.sdl);
}

void SdlHost::OnExposedOrResized(const SDL_WindowEvent& event) {
  Window* found = Find(event.windowID);
  if (found == nullptr) return;
  if (event.event == SDL_WINDOWEVENT_EXPOSED) {
    // The window's pixels are still ours: show them again.
    if (SDL_GetWindowSurface(found->sdl) != nullptr) SDL_UpdateWindowSurface(found->sdl);
  } else if (exclusive_.window == event.windowID) {
    Fill(*found, RGB(0, 0, 0));  // the next frame is drawn on the new size
  } else if (found->painted) {
    Fill(*found, found->background);
  }
}

void SdlHost::WaitForRefresh() {
  lastFrame_ = desktop::NextFrameAfter(refreshOrigin_, refreshPeriod_, lastFrame_, desktop::MonotonicNowNs());
  desktop::SleepUntil(lastFrame_);
}

// The frame goes into the window's own pixels, with no renderer whose reset
// could take it away: only hiding or minimising loses the display.
bool SdlHost::DisplayAvailable() {
  Window* found = Find(exclusive_.window);
  if (found == nullptr) return video_ == Video::Ready;
  return (SDL_GetWindowFlags(found->sdl) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
}

}  // namespace

std::unique_ptr<Host> CreateSdlHost() { return std::make_unique<SdlHost>(); }

}  // namespace platform
