#include "host/x11/x11_host.h"

#include "host/close_signals.h"
#include "host/frame_pacing.h"
#include "host/window_directory.h"
#include "host/x11/x11_checked_requests.h"
#include "host/x11/x11_events.h"
#include "host/x11/x11_message_box.h"
#include "host/x11/x11_monitors.h"
#include "host/x11/x11_presenter.h"
#include "host/x11/x11_window_setup.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace platform::x11 {
namespace {

// How long one wait for input sleeps at most before looking again. Only a
// safety net: every source of input wakes the wait itself.
constexpr int kWaitSafetyNetMs = 250;
// Events read in one go before the program gets its turn again.
constexpr int kEventsPerGather = 256;

// Request codes of the core protocol (X11/Xproto.h, which cannot be
// included beside the platform's own BOOL).
constexpr int kCreateWindowRequest = 1;
constexpr int kSetInputFocusRequest = 42;

// Errors of requests that are not checked where they are made. Some fail by
// the nature of a desktop and are no fault of the program: a window of
// another program gone (and ours inside it with it) before its end has been
// read, the focus given to a window a window manager has not made viewable
// yet. Anything else is said on standard error, once for each kind of
// request and error, and the program goes on (what matters is checked
// where it is made: the window's creation, the first frame).
int DesktopError(Display* display, XErrorEvent* error) {
  const int code = error->error_code;
  if (code == BadWindow || code == BadDrawable) return 0;
  if (code == BadMatch && error->request_code == kSetInputFocusRequest) return 0;
  static std::set<std::pair<int, int>> said;
  if (!said.insert({error->request_code, code}).second) return 0;
  char text[160] = {};
  XGetErrorText(display, code, text, sizeof text);
  std::fprintf(stderr, "quorvalin: the X server refused a request (major code %d): %s\n", error->request_code,
               text);
  return 0;
}

// The server is gone: nothing can be shown or given back, and waiting on the
// connection would wait for ever. The kernel drops the window directory's
// locks and the shared memory with the process.
int ConnectionLost(Display*) { _exit(0); }

// Nothing can be shown on this display: said once, and the program ends as
// a saver ends that has nothing to do (its windows and shared memory go
// with the connection, its locks with the process).
[[noreturn]] void EndBecause(const char* why) {
  std::fprintf(stderr, "quorvalin: %s\n", why);
  _exit(0);
}

// Text from the command line or the environment, fit for one line of a
// terminal: control bytes and bytes from 0x7F up as '?', at most 64 of them.
std::string Printable(const char* text) {
  std::string shown;
  for (; *text != '\0' && shown.size() < 64; ++text) {
    const auto c = static_cast<unsigned char>(*text);
    shown += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  return shown;
}

class X11Host final : public Host {
 public:
  X11Host(const char* displayName, desktop::DrawTarget target, Display* connection)
      : displayName_(displayName != nullptr ? displayName : ""),
        target_(target),
        display_(connection),
        translator_([this](unsigned keycode) -> unsigned long {
          return display_ != nullptr ? XkbKeycodeToKeysym(display_, static_cast<KeyCode>(keycode), 0, 0) : 0;
        }) {
    desktop::CatchCloseSignals();
    const char* name = displayName_.empty() ? std::getenv("DISPLAY") : displayName_.c_str();
    std::string scope = desktop::WindowDirectory::X11DesktopKey(name);
    if (target_.given) scope = desktop::WindowDirectory::WindowScope(scope, target_.window);
    directory_ = std::make_unique<desktop::WindowDirectory>(
        desktop::WindowDirectory::LockFolder(std::getenv("XDG_RUNTIME_DIR"), std::getenv("HOME")), scope);
  }
  ~X11Host() override;

  int DesktopWidth() override { return DesktopSize().width; }
  int DesktopHeight() override { return DesktopSize().height; }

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
  void WithdrawWindowClass(const char* className) override { directory_->Withdraw(className); }
  bool WindowClassListedElsewhere(const char* className) override {
    // A start refused for its window id takes part in no single-instance
    // rule: it is to say why it ends, not to end silently beside a saver.
    if (Refused()) return false;
    return directory_->ListedElsewhere(className);
  }

 private:
  struct Size {
    int width = 0;
    int height = 0;
  };
  struct HostWindow {
    Window xid = 0;
    std::vector<Window> covers;  // black windows on the other monitors
    bool embedded = false;       // a child of a window of another program
    Window parent = 0;           // that window
    bool mapped = false;
    bool wantsFocus = false;
    bool suppressed = false;  // another process took the class: never shown
    Size followSize;          // the parent's last new size, not followed yet
  };

  bool EnsureDisplay();
  // A window id was given that is no window number: nothing is drawn.
  bool Refused() const { return target_.given && !target_.valid; }
  Size DesktopSize();
  HostWindow* Find(std::uint32_t window);
  HostWindow* FindByXid(Window xid);
  bool Ours(Window xid);
  bool OnAnotherScreen(Window xid);
  void Gather();
  void Handle(XEvent& event);
  void PushDesktopClose();
  void ActOnSizes();
  void TakeFocus(HostWindow& window);

  std::string displayName_;
  desktop::DrawTarget target_;
  Display* display_ = nullptr;
  bool ready_ = false;  // display_ open and set up
  bool displayFailed_ = false;
  WindowSetup setup_;
  std::vector<Monitor> monitors_;
  std::map<std::uint32_t, HostWindow> windows_;
  std::uint32_t nextId_ = 1;
  std::uint32_t lastOpened_ = 0;
  X11EventTranslator translator_;
  std::deque<InputEvent> pending_;
  std::unique_ptr<desktop::WindowDirectory> directory_;
  std::uint32_t exclusive_ = 0;
  int frameWidth_ = 0;
  int frameHeight_ = 0;
  std::unique_ptr<X11Presenter> presenter_;
  Size presentedSize_;       // the exclusive window's last new size, not acted on yet
  bool repaintDue_ = false;  // it was exposed since the last repaint
  bool cursorHidden_ = false;
  std::int64_t refreshOrigin_ = desktop::MonotonicNowNs();
  std::int64_t refreshPeriod_ = desktop::RefreshPeriodNs(0);
  std::int64_t lastFrame_ = refreshOrigin_;  // when the last frame was shown
};

X11Host::~X11Host() {
  presenter_.reset();
  if (display_ != nullptr) {
    for (auto& [id, window] : windows_) {
      for (Window cover : window.covers) XDestroyWindow(display_, cover);
      XDestroyWindow(display_, window.xid);
    }
    XCloseDisplay(display_);
  }
  desktop::ReleaseCloseSignals();
}

bool X11Host::EnsureDisplay() {
  if (ready_) return true;
  if (displayFailed_) return false;
  EndOnConnectionLoss();
  if (display_ == nullptr) display_ = XOpenDisplay(displayName_.empty() ? nullptr : displayName_.c_str());
  if (display_ == nullptr) {
    const char* name = displayName_.empty() ? std::getenv("DISPLAY") : displayName_.c_str();
    std::fprintf(stderr, "quorvalin: no display available: cannot open the X display %s\n",
                 name != nullptr ? name : "(none)");
    displayFailed_ = true;
    return false;
  }
  XSetErrorHandler(DesktopError);
  // Held keys repeat as presses without releases in between, as on the
  // platform.
  Bool supported = False;
  XkbSetDetectableAutoRepeat(display_, True, &supported);
  setup_ = WindowSetup::For(display_);
  translator_.SetDeleteAtoms(setup_.atoms.wmProtocols, setup_.atoms.wmDeleteWindow);
  monitors_ = MonitorsOf(display_);
  ready_ = true;
  return true;
}

X11Host::Size X11Host::DesktopSize() {
  if (!EnsureDisplay()) return {};
  if (target_.given) {
    XWindowAttributes attributes{};
    const Window parent = target_.window != 0 ? target_.window : DefaultRootWindow(display_);
    if (!XGetWindowAttributes(display_, parent, &attributes)) return {};
    return {attributes.width, attributes.height};
  }
  return {monitors_.front().width, monitors_.front().height};
}

X11Host::HostWindow* X11Host::Find(std::uint32_t window) {
  auto found = windows_.find(window);
  return found == windows_.end() ? nullptr : &found->second;
}

X11Host::HostWindow* X11Host::FindByXid(Window xid) {
  for (auto& [id, window] : windows_)
    if (window.xid == xid) return &window;
  return nullptr;
}

bool X11Host::Ours(Window xid) {
  for (auto& [id, window] : windows_) {
    if (window.xid == xid) return true;
    if (std::find(window.covers.begin(), window.covers.end(), xid) != window.covers.end()) return true;
  }
  return false;
}

bool X11Host::OnAnotherScreen(Window xid) {
  if (xid == None || xid == PointerRoot) return false;
  XWindowAttributes attributes{};
  // A window already gone is on no screen.
  return XGetWindowAttributes(display_, xid, &attributes) && attributes.root != DefaultRootWindow(display_);
}

std::uint32_t X11Host::OpenWindow(const HostWindowRequest& request) {
  if (Refused()) {
    if (target_.text != nullptr)
      std::fprintf(stderr, "quorvalin: \"%s\" is no window id to draw in\n", Printable(target_.text).c_str());
    else
      std::fprintf(stderr, "quorvalin: the window id to draw in is missing\n");
    return 0;
  }
  if (!EnsureDisplay()) return 0;
  const Size desktop = DesktopSize();
  const bool coversDesktop = request.x <= 0 && request.y <= 0 && request.x + request.width >= desktop.width &&
                             request.y + request.height >= desktop.height;
  HostWindow window;
  const std::uint32_t id = nextId_++;
  CheckedRequests creation(display_);
  if (target_.given && coversDesktop) {
    const Window parent = target_.window != 0 ? target_.window : DefaultRootWindow(display_);
    window.xid = setup_.CreateEmbedded(parent, request);
    if (window.xid == 0) {
      std::fprintf(stderr, "quorvalin: there is no window 0x%lx to draw in\n", parent);
      return 0;
    }
    window.embedded = true;
    window.parent = parent;
  } else {
    Monitor place{request.x, request.y, std::max(request.width, 1), std::max(request.height, 1)};
    if (coversDesktop) place = monitors_.front();
    window.xid = setup_.CreateTopLevel(place, request, coversDesktop, true);
    translator_.AddWindow(id, window.xid, place.x, place.y);
    if (coversDesktop) {
      for (std::size_t i = 1; i < monitors_.size(); ++i) {
        for (const Monitor& part : OutsideOf(monitors_[i], place)) {
          const Window cover = setup_.CreateTopLevel(part, request, part.width == monitors_[i].width &&
                                                                        part.height == monitors_[i].height,
                                                     false);
          window.covers.push_back(cover);
          translator_.AddWindow(id, cover, place.x, place.y);
        }
      }
    }
  }
  if (creation.Failed(kCreateWindowRequest)) EndBecause("the X server would not make the saver's window");
  windows_[id] = window;
  lastOpened_ = id;
  if (cursorHidden_) SetCursorVisible(false);
  XFlush(display_);
  return id;
}

void X11Host::AnnounceWindowClass(const char* className) {
  if (directory_->Announce(className)) return;
  // Another start got there first (they met between their lookups and their
  // windows): this window stays unseen and closes, as a saver does that is
  // not the active one, so exactly one remains.
  HostWindow* window = Find(lastOpened_);
  if (window == nullptr) return;
  window->suppressed = true;
  InputEvent close;
  close.kind = InputEvent::Kind::CloseRequest;
  close.window = lastOpened_;
  pending_.push_back(close);
}

void X11Host::CloseWindow(std::uint32_t window) {
  HostWindow* found = Find(window);
  if (found == nullptr) return;
  if (exclusive_ == window) LeaveExclusiveMode();
  translator_.RemoveWindow(window);
  for (Window cover : found->covers) XDestroyWindow(display_, cover);
  XDestroyWindow(display_, found->xid);
  XFlush(display_);
  windows_.erase(window);
}

void X11Host::ShowWindow(std::uint32_t window, bool visible) {
  HostWindow* found = Find(window);
  if (found == nullptr || found->suppressed) return;
  if (visible) {
    for (Window cover : found->covers) XMapRaised(display_, cover);
    XMapRaised(display_, found->xid);
    found->mapped = true;
  } else {
    XUnmapWindow(display_, found->xid);
    for (Window cover : found->covers) XUnmapWindow(display_, cover);
    found->mapped = false;
  }
  XFlush(display_);
}

void X11Host::PaintWindow(std::uint32_t window, COLORREF color) {
  HostWindow* found = Find(window);
  if (found == nullptr) return;
  XSetWindowBackground(display_, found->xid, setup_.PixelOf(GetRValue(color), GetGValue(color), GetBValue(color)));
  if (exclusive_ != window) XClearWindow(display_, found->xid);
  XFlush(display_);
}

void X11Host::FocusWindow(std::uint32_t window) {
  HostWindow* found = Find(window);
  // In another program's window the focus stays that program's.
  if (found == nullptr || found->embedded || found->suppressed) return;
  XRaiseWindow(display_, found->xid);
  found->wantsFocus = true;
  if (setup_.windowManager) setup_.RequestActivation(found->xid);
  TakeFocus(*found);
  XFlush(display_);
}

// Only a viewable window can take the focus; under a window manager it
// becomes viewable a little later, and then takes it (see Handle).
void X11Host::TakeFocus(HostWindow& window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display_, window.xid, &attributes) && attributes.map_state == IsViewable) {
    XSetInputFocus(display_, window.xid, RevertToParent, CurrentTime);
    window.wantsFocus = false;
  }
}

void X11Host::SetCursorVisible(bool visible) {
  cursorHidden_ = !visible;
  if (!EnsureDisplay()) return;
  for (auto& [id, window] : windows_) {
    setup_.ShowCursor(window.xid, visible);
    for (Window cover : window.covers) setup_.ShowCursor(cover, visible);
  }
  XFlush(display_);
}

void X11Host::Handle(XEvent& event) {
  const Window xid = event.xany.window;
  switch (event.type) {
    case ConfigureNotify: {
      // Sizes are only noted here: a burst of them (a window dragged, or
      // resized by another client in a loop) is acted on once, with its
      // last size, when the burst is read (ActOnSizes).
      for (auto& [id, window] : windows_) {
        if (window.embedded && window.parent == event.xconfigure.window) {
          window.followSize = {std::max(event.xconfigure.width, 1), std::max(event.xconfigure.height, 1)};
        } else if (window.xid == event.xconfigure.window) {
          if (!window.embedded) translator_.MoveOrigin(id, event.xconfigure.x, event.xconfigure.y);
          if (exclusive_ == id) presentedSize_ = {event.xconfigure.width, event.xconfigure.height};
        }
      }
      break;
    }
    case Expose:
      if (event.xexpose.count == 0) {
        HostWindow* window = Find(exclusive_);
        if (window != nullptr && window->xid == xid) repaintDue_ = true;
      }
      return;
    case MapNotify: {
      HostWindow* window = FindByXid(xid);
      if (window != nullptr) {
        window->mapped = true;
        if (window->wantsFocus) TakeFocus(*window);
      }
      break;
    }
    case UnmapNotify: {
      HostWindow* window = FindByXid(xid);
      if (window != nullptr) window->mapped = false;
      break;
    }
    case DestroyNotify:
      for (auto& [id, window] : windows_) {
        if (window.embedded && (window.parent == event.xdestroywindow.window || window.xid == xid)) {
          // The window we drew in is gone, and ours with it.
          InputEvent close;
          close.kind = InputEvent::Kind::CloseRequest;
          close.window = id;
          pending_.push_back(close);
        }
      }
      return;
    default:
      break;
  }
  XEvent next{};
  const XEvent* peek = nullptr;
  if ((event.type == KeyRelease) && XEventsQueued(display_, QueuedAfterReading) > 0) {
    XPeekEvent(display_, &next);
    peek = &next;
  }
  const std::size_t before = pending_.size();
  translator_.Translate(event, peek, pending_);
  if (peek != nullptr && translator_.ConsumedNext()) XNextEvent(display_, &next);
  if (event.type == FocusOut && pending_.size() > before && pending_.back().kind == InputEvent::Kind::FocusLost) {
    // Focus moving to another of our own windows (a cover) is no switch to
    // another application; nor is focus moving to another screen of the
    // server, where a saver of its own takes it (the focus is one for all
    // screens).
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    if (Ours(focus) || OnAnotherScreen(focus)) pending_.pop_back();
  }
}

void X11Host::Gather() {
  if (desktop::TakeCloseSignal()) PushDesktopClose();
  if (!ready_) return;
  // A close signal is looked at between events, and the events read at once
  // are bounded, so that neither a close nor input waits behind a flood.
  for (int read = 0; read < kEventsPerGather && XPending(display_) > 0; ++read) {
    XEvent event;
    XNextEvent(display_, &event);
    Handle(event);
    if (desktop::TakeCloseSignal()) {
      PushDesktopClose();
      break;
    }
  }
  ActOnSizes();
}

void X11Host::PushDesktopClose() {
  InputEvent close;
  close.kind = InputEvent::Kind::CloseRequest;
  close.window = 0;
  pending_.push_back(close);
}

void X11Host::ActOnSizes() {
  for (auto& [id, window] : windows_) {
    if (window.followSize.width == 0) continue;
    // The other program's window changed size: ours follows it.
    XResizeWindow(display_, window.xid, static_cast<unsigned>(window.followSize.width),
                  static_cast<unsigned>(window.followSize.height));
    window.followSize = {};
  }
  bool repainted = false;
  if (presentedSize_.width != 0 && presenter_)
    repainted = presenter_->Resize(presentedSize_.width, presentedSize_.height);
  if (repaintDue_ && !repainted && presenter_) presenter_->Repaint();
  presentedSize_ = {};
  repaintDue_ = false;
}

bool X11Host::PollInput(InputEvent& event) {
  if (pending_.empty()) Gather();
  if (pending_.empty()) return false;
  event = pending_.front();
  pending_.pop_front();
  return true;
}

void X11Host::WaitForInput() {
  for (;;) {
    Gather();
    if (!pending_.empty()) return;
    pollfd sources[2];
    nfds_t count = 0;
    if (desktop::CloseSignalFd() >= 0) sources[count++] = {desktop::CloseSignalFd(), POLLIN, 0};
    if (ready_) {
      // Events may already sit in Xlib's queue, where the socket shows nothing.
      if (XEventsQueued(display_, QueuedAfterFlush) > 0) continue;
      sources[count++] = {ConnectionNumber(display_), POLLIN, 0};
    }
    poll(sources, count, kWaitSafetyNetMs);
  }
}

int X11Host::ShowMessageBox(std::uint32_t owner, const char* text, const char* caption, UINT style) {
  if (!EnsureDisplay()) return 0;
  HostWindow* ownerWindow = Find(owner);
  MessageBoxRequest request;
  request.text = text != nullptr ? text : "";
  request.caption = caption != nullptr ? caption : "";
  request.style = style;
  request.owner = ownerWindow != nullptr && !ownerWindow->embedded ? ownerWindow->xid : 0;
  // The box belongs to this program: the focus it takes from our windows
  // and gives back is no switch to another application.
  Gather();
  // A close signal taken just now (or earlier, still unread) would end the
  // box at once; its wake-up byte is gone, so the box must not wait for it.
  if (std::any_of(pending_.begin(), pending_.end(), [](const InputEvent& event) {
        return event.kind == InputEvent::Kind::CloseRequest && event.window == 0;
      }))
    return 0;
  const std::size_t before = pending_.size();
  const int answer = x11::ShowMessageBox(display_, request, desktop::CloseSignalFd());
  if (ownerWindow != nullptr) FocusWindow(owner);
  Gather();
  pending_.erase(std::remove_if(pending_.begin() + static_cast<std::ptrdiff_t>(before), pending_.end(),
                                [](const InputEvent& event) {
                                  return event.kind == InputEvent::Kind::FocusLost ||
                                         event.kind == InputEvent::Kind::FocusGained;
                                }),
                 pending_.end());
  return answer;
}

bool X11Host::EnterExclusiveMode(std::uint32_t window, int width, int height) {
  HostWindow* found = Find(window);
  if (found == nullptr || width <= 0 || height <= 0) return false;
  if (exclusive_ != 0 && exclusive_ != window) LeaveExclusiveMode();
  exclusive_ = window;
  frameWidth_ = width;
  frameHeight_ = height;
  presenter_.reset();
  if (!found->suppressed) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, found->xid, &attributes)) return false;
    presenter_ = std::make_unique<X11Presenter>(display_, found->xid, attributes.visual, attributes.depth, width,
                                                height, attributes.width, attributes.height);
    if (const char* why = presenter_->Unsupported()) EndBecause(why);
  }
  refreshPeriod_ = desktop::RefreshPeriodNs(RefreshRateOf(display_));
  refreshOrigin_ = desktop::MonotonicNowNs();
  lastFrame_ = refreshOrigin_;
  return true;
}

void X11Host::LeaveExclusiveMode() {
  HostWindow* found = Find(exclusive_);
  presenter_.reset();
  exclusive_ = 0;
  // The window shows its own background again, as before the mode.
  if (found != nullptr) XClearWindow(display_, found->xid);
  if (display_ != nullptr) XFlush(display_);
}

void X11Host::Present(const std::uint8_t* indices, int width, int height, int pitch,
                      const PALETTEENTRY* palette) {
  if (!presenter_ || indices == nullptr || palette == nullptr) return;
  if (width != frameWidth_ || height != frameHeight_ || pitch < width) return;
  if (!presenter_->Present(indices, pitch, palette)) EndBecause("the X server refuses the saver's picture");
}

void X11Host::WaitForRefresh() {
  lastFrame_ = desktop::NextFrameAfter(refreshOrigin_, refreshPeriod_, lastFrame_, desktop::MonotonicNowNs());
  desktop::SleepUntil(lastFrame_);
}

// The frame goes straight to the window: only hiding or minimising it (the
// window manager unmaps an iconified window) loses the display.
bool X11Host::DisplayAvailable() {
  HostWindow* found = Find(exclusive_);
  if (found == nullptr) return ready_;
  return found->suppressed || found->mapped;
}

}  // namespace

void EndOnConnectionLoss() { XSetIOErrorHandler(ConnectionLost); }

std::unique_ptr<Host> CreateX11Host(const char* displayName, desktop::DrawTarget target, Display* connection) {
  return std::make_unique<X11Host>(displayName, target, connection);
}

}  // namespace platform::x11
