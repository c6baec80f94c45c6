#include "host/x11/x11_host.h"

#include "host/desktop/close_signals.h"
#include "host/single_instance/desktop_key.h"
#include "host/desktop/frame_pacing.h"
#include "host/message_box/message_box.h"
#include "host/single_instance/window_directory.h"
#include "host/x11/x11_checked_requests.h"
#include "host/x11/x11_event_pump.h"
#include "host/x11/x11_events.h"
#include "host/x11/x11_given_window.h"
#include "host/x11/x11_grabs.h"
#include "host/x11/x11_message_box.h"
#include "host/x11/x11_monitors.h"
#include "host/x11/x11_presenter.h"
#include "host/x11/x11_screen_changes.h"
#include "host/x11/x11_selection_directory.h"
#include "host/x11/x11_server_saver.h"
#include "host/x11/x11_window_manager.h"
#include "host/x11/x11_window_setup.h"
#include "host/x11/x11_window_table.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace platform::x11 {
namespace {

// How often a grab another client holds is tried again.
constexpr int kGrabRetryMs = 20;
// How often a cover that stays hidden is raised again: another client
// putting windows over it in a loop is answered at this pace, not raise for
// raise, so that the answers never pile up behind the storm.
constexpr std::int64_t kRaiseEveryNs = 20'000'000;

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

class X11Host final : public Host, private X11EventPump::Listener {
 public:
  X11Host(const char* displayName, desktop::DrawTarget target, Display* connection, std::string noDisplay)
      : displayName_(displayName != nullptr ? displayName : ""),
        noDisplay_(std::move(noDisplay)),
        target_(target),
        display_(connection),
        translator_([this](unsigned keycode) -> unsigned long {
          return display_ != nullptr ? XkbKeycodeToKeysym(display_, static_cast<KeyCode>(keycode), 0, 0) : 0;
        }),
        pump_(windows_, translator_, *this) {
    desktop::CatchCloseSignals();
    const char* name = displayName_.empty() ? std::getenv("DISPLAY") : displayName_.c_str();
    std::string scope = desktop::X11DesktopKey(name);
    // The root window by its own id, so that "--root" and "--window-id
    // <the root's id>" are one saver's place.
    const unsigned long given = display_ != nullptr ? GivenWindow(display_, target_) : target_.window;
    if (target_.given) scope = desktop::WindowDirectory::WindowScope(scope, given);
    const std::string folder =
        desktop::WindowDirectory::LockFolder(std::getenv("XDG_RUNTIME_DIR"), std::getenv("HOME"));
    directory_ = std::make_unique<desktop::WindowDirectory>(folder, scope);
    if (folder.empty() && display_ != nullptr) {
      std::fprintf(stderr,
                   "quorvalin: no usable lock folder (XDG_RUNTIME_DIR, /run/user, ~/.cache, /tmp): the X server "
                   "keeps the one saver a display instead\n");
      std::string place = "screen " + std::to_string(DefaultScreen(display_));
      if (target_.given) place += " window " + std::to_string(given);
      selections_ = std::make_unique<SelectionDirectory>(display_, place);
    }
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
  void WithdrawWindowClass(const char* className) override {
    if (selections_) selections_->Withdraw(className);
    directory_->Withdraw(className);
  }
  bool WindowClassListedElsewhere(const char* className) override {
    // A start refused for its window id takes part in no single-instance
    // rule: it is to say why it ends, not to end silently beside a saver.
    if (Refused()) return false;
    if (selections_) return selections_->ListedElsewhere(className);
    return directory_->ListedElsewhere(className);
  }

 private:
  bool EnsureDisplay();
  // A window id was given that is no window number: nothing is drawn.
  bool Refused() const { return target_.given && !target_.valid; }
  WindowSize DesktopSize();
  HostWindow* Find(std::uint32_t window) { return windows_.Find(window); }
  void TakeFocus(HostWindow& window);
  void FollowMonitors();
  void MakeCovers(HostWindow& window, std::uint32_t id, const Monitor& place);
  Cursor GrabCursor() const { return cursorHidden_ ? setup_.hiddenCursor : None; }

  // X11EventPump::Listener
  void Arrived(XEvent& event) override;
  void Resized(std::uint32_t id, int width, int height) override;
  void Exposed(Window xid) override;
  void Visibility(Window xid, bool obscured) override;
  void ColormapOutOfScreen(Window xid) override;
  void Mapped(HostWindow& window) override;
  void ReadingEvents() override;
  void EventsRead() override;
  int WaitAtMostMs(int safetyNetMs) override;
  // When the window work noted (a raise, a new size, a repaint) is due next;
  // 0 when none is waiting.
  std::int64_t WindowWorkDueNs() const;

  std::string displayName_;
  std::string noDisplay_;
  desktop::DrawTarget target_;
  Display* display_ = nullptr;
  bool ready_ = false;  // display_ open and set up
  bool displayFailed_ = false;
  WindowSetup setup_;
  std::vector<Monitor> monitors_;
  WindowTable windows_;
  std::uint32_t lastOpened_ = 0;
  X11EventTranslator translator_;
  X11EventPump pump_;
  std::unique_ptr<desktop::WindowDirectory> directory_;
  // Instead of the directory where the user has no lock folder.
  std::unique_ptr<SelectionDirectory> selections_;
  std::uint32_t exclusive_ = 0;
  int frameWidth_ = 0;
  int frameHeight_ = 0;
  std::unique_ptr<X11Presenter> presenter_;
  std::unique_ptr<InputGrab> grab_;
  std::unique_ptr<ServerSaverStandIn> serverSaver_;
  std::unique_ptr<ScreenChanges> screenChanges_;
  WindowSize presentedSize_;  // the exclusive window's last new size, not acted on yet
  bool repaintDue_ = false;   // it was exposed since the last repaint
  std::int64_t lastRefit_ = 0;  // when the picture was last fitted or painted again on an event
  std::set<Window> obscured_;   // our covers with something put above them since the last raise
  bool colormapLost_ = false;   // the picture's colormap was put out of the screen since the last burst
  std::int64_t lastRaise_ = 0;
  bool cursorHidden_ = false;
  std::int64_t refreshOrigin_ = desktop::MonotonicNowNs();
  std::int64_t refreshPeriod_ = desktop::RefreshPeriodNs(0);
  std::int64_t lastFrame_ = refreshOrigin_;  // when the last frame was shown
};

X11Host::~X11Host() {
  presenter_.reset();
  if (grab_) grab_->Release();
  if (serverSaver_) serverSaver_->End();
  selections_.reset();
  if (display_ != nullptr) {
    for (auto& [id, window] : windows_.All()) {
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
  if (display_ == nullptr && !noDisplay_.empty()) {
    std::fprintf(stderr, "quorvalin: %s\n", noDisplay_.c_str());
    displayFailed_ = true;
    return false;
  }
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
  translator_.SetDeleteProtocol(setup_.deleteWindow);
  monitors_ = MonitorsOf(display_);
  grab_ = std::make_unique<InputGrab>(display_);
  serverSaver_ = std::make_unique<ServerSaverStandIn>(display_);
  screenChanges_ = std::make_unique<ScreenChanges>(display_);
  ready_ = true;
  pump_.Connect(display_);
  return true;
}

WindowSize X11Host::DesktopSize() {
  if (!EnsureDisplay()) return {};
  if (target_.given) {
    WindowSize size;
    if (!GivenWindowSize(display_, GivenWindow(display_, target_), size.width, size.height)) return {};
    return size;
  }
  return {monitors_.front().width, monitors_.front().height};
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
  const WindowSize desktop = DesktopSize();
  const bool coversDesktop = request.x <= 0 && request.y <= 0 && request.x + request.width >= desktop.width &&
                             request.y + request.height >= desktop.height;
  HostWindow window;
  const std::uint32_t id = windows_.NextId();
  CheckedRequests creation(display_);
  if (target_.given && coversDesktop) {
    const Window parent = GivenWindow(display_, target_);
    window.xid = EmbedIn(setup_, parent, request);
    if (window.xid == 0) return 0;
    window.embedded = true;
    window.parent = parent;
  } else {
    Monitor place{request.x, request.y, std::max(request.width, 1), std::max(request.height, 1)};
    if (coversDesktop) place = monitors_.front();
    window.xid = setup_.CreateTopLevel(place, request, coversDesktop, true);
    window.covering = coversDesktop;
    window.title = request.title;
    window.className = request.className;
    translator_.AddWindow(id, window.xid, place.x, place.y);
    if (coversDesktop) MakeCovers(window, id, place);
  }
  if (creation.Failed(kCreateWindowRequest)) EndBecause("the X server would not make the saver's window");
  windows_.Put(id, window);
  lastOpened_ = id;
  if (cursorHidden_) SetCursorVisible(false);
  XFlush(display_);
  return id;
}

// Black covers of the other monitors, as much of each as the window at
// place leaves (x11_monitors.h's OutsideOf), each a cover no window manager
// touches whatever its size; not yet shown.
void X11Host::MakeCovers(HostWindow& window, std::uint32_t id, const Monitor& place) {
  HostWindowRequest request;
  request.title = window.title.c_str();
  request.className = window.className.c_str();
  for (std::size_t i = 1; i < monitors_.size(); ++i) {
    for (const Monitor& part : OutsideOf(monitors_[i], place)) {
      const Window cover = setup_.CreateTopLevel(part, request, true, false);
      window.covers.push_back(cover);
      translator_.AddWindow(id, cover, place.x, place.y);
    }
  }
}

// The screen changed: the window goes over the primary monitor as it is
// now and the covers are made again for the monitors there are now. The
// picture is fitted again when the window's new size comes back
// (ConfigureNotify).
void X11Host::FollowMonitors() {
  const std::vector<Monitor> now = MonitorsOf(display_);
  const auto same = [](const Monitor& a, const Monitor& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
  };
  if (std::equal(now.begin(), now.end(), monitors_.begin(), monitors_.end(), same)) return;
  monitors_ = now;
  for (auto& [id, window] : windows_.All()) {
    if (!window.covering) continue;
    const Monitor& primary = monitors_.front();
    XMoveResizeWindow(display_, window.xid, primary.x, primary.y, static_cast<unsigned>(primary.width),
                      static_cast<unsigned>(primary.height));
    for (Window cover : window.covers) {
      translator_.RemoveXid(cover);
      XDestroyWindow(display_, cover);
    }
    window.covers.clear();
    MakeCovers(window, id, primary);
    for (Window cover : window.covers) {
      if (cursorHidden_) setup_.ShowCursor(cover, false);
      if (window.mapped) XMapRaised(display_, cover);
    }
  }
  XFlush(display_);
}

void X11Host::AnnounceWindowClass(const char* className) {
  if (selections_ ? selections_->Announce(className) : directory_->Announce(className)) return;
  // Another start got there first (they met between their lookups and their
  // windows): this window stays unseen and closes, as a saver does that is
  // not the active one, so exactly one remains.
  HostWindow* window = Find(lastOpened_);
  if (window == nullptr) return;
  window->suppressed = true;
  pump_.Pending().push_back(InputEvent::Of(InputEvent::Kind::CloseRequest, lastOpened_));
}

void X11Host::CloseWindow(std::uint32_t window) {
  HostWindow* found = Find(window);
  if (found == nullptr) return;
  if (exclusive_ == window) LeaveExclusiveMode();
  if (found->covering) {
    grab_->Release();
    serverSaver_->End();
  }
  translator_.RemoveWindow(window);
  for (Window cover : found->covers) XDestroyWindow(display_, cover);
  XDestroyWindow(display_, found->xid);
  XFlush(display_);
  windows_.Erase(window);
}

void X11Host::ShowWindow(std::uint32_t window, bool visible) {
  HostWindow* found = Find(window);
  if (found == nullptr || found->suppressed) return;
  if (visible) {
    for (Window cover : found->covers) XMapRaised(display_, cover);
    XMapRaised(display_, found->xid);
    found->mapped = true;
    if (found->covering) serverSaver_->Begin();
  } else {
    if (found->covering) {
      grab_->Release();
      serverSaver_->End();
    }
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
  if (setup_.windowManager && !found->covering) RequestActivation(display_, DefaultRootWindow(display_), found->xid);
  TakeFocus(*found);
  XFlush(display_);
}

// Under a window manager the window becomes viewable a little later, and
// then takes the focus (see Mapped).
void X11Host::TakeFocus(HostWindow& window) {
  if (window.covering) {
    if (!Viewable(display_, window.xid)) return;
    grab_->Take(window.xid, GrabCursor(), desktop::MonotonicNowNs());
    window.wantsFocus = false;
  } else if (FocusIfViewable(display_, window.xid)) {
    window.wantsFocus = false;
  }
}

void X11Host::SetCursorVisible(bool visible) {
  cursorHidden_ = !visible;
  if (!EnsureDisplay()) return;
  for (auto& [id, window] : windows_.All()) {
    setup_.ShowCursor(window.xid, visible);
    for (Window cover : window.covers) setup_.ShowCursor(cover, visible);
  }
  grab_->SetCursor(GrabCursor());
  XFlush(display_);
}

void X11Host::Resized(std::uint32_t id, int width, int height) {
  if (exclusive_ == id) presentedSize_ = {width, height};
}

void X11Host::Exposed(Window xid) {
  HostWindow* window = Find(exclusive_);
  if (window != nullptr && window->xid == xid) repaintDue_ = true;
}

void X11Host::Arrived(XEvent& event) {
  if (screenChanges_->Tells(event)) FollowMonitors();
}

// Something was put above a cover of the desktop (a window manager raising
// its own windows, a pop-up): the cover goes on top again (EventsRead).
void X11Host::Visibility(Window xid, bool obscured) {
  if (obscured) {
    obscured_.insert(xid);
  } else {
    obscured_.erase(xid);
  }
}

// A window manager installs the colormap of the window it has focused (its
// own or the default) when the focus moves, a grab included, which can come
// after the picture's was installed: while the picture holds the screen it
// is put back, once a burst.
void X11Host::ColormapOutOfScreen(Window xid) {
  HostWindow* window = Find(exclusive_);
  if (window != nullptr && window->covering && window->mapped && window->xid == xid) colormapLost_ = true;
}

void X11Host::ReadingEvents() { grab_->Retry(desktop::MonotonicNowNs()); }

int X11Host::WaitAtMostMs(int safetyNetMs) {
  int most = grab_->Pending() ? std::min(kGrabRetryMs, safetyNetMs) : safetyNetMs;
  const std::int64_t due = WindowWorkDueNs();
  if (due != 0) {
    const std::int64_t left = due - desktop::MonotonicNowNs();
    most = std::min<std::int64_t>(most, left <= 0 ? 0 : (left + 999'999) / 1'000'000);
  }
  return most;
}

std::int64_t X11Host::WindowWorkDueNs() const {
  std::int64_t due = 0;
  if (!obscured_.empty()) due = lastRaise_ + kRaiseEveryNs;
  if ((presentedSize_.width != 0 || repaintDue_) && presenter_) {
    const std::int64_t refit = lastRefit_ + refreshPeriod_;
    due = due == 0 ? refit : std::min(due, refit);
  }
  return due;
}

// Sizes, exposures and coverings are only noted as they come: a burst of
// them (a window dragged, resized or put over ours by another client in a
// loop) is acted on once, with its last state, and at most once a refresh
// (a raise at most every kRaiseEveryNs), so that the server is never given
// more to do than the storm itself and a key behind it is read at once.
void X11Host::EventsRead() {
  const std::int64_t now = desktop::MonotonicNowNs();
  if (colormapLost_ && presenter_) presenter_->InstallColormap();
  colormapLost_ = false;
  if (!obscured_.empty() && now - lastRaise_ >= kRaiseEveryNs) {
    // One raise for however many coverings were heard of; a cover that the
    // raise leaves hidden is raised again when the server tells of it.
    for (Window xid : obscured_) XRaiseWindow(display_, xid);
    obscured_.clear();
    lastRaise_ = now;
    serverSaver_->CoverHidden(now);
  }
  if ((presentedSize_.width == 0 && !repaintDue_) || now - lastRefit_ < refreshPeriod_) return;
  bool repainted = false;
  if (presentedSize_.width != 0 && presenter_)
    repainted = presenter_->Resize(presentedSize_.width, presentedSize_.height);
  if (repaintDue_ && !repainted && presenter_) presenter_->Repaint();
  presentedSize_ = {};
  repaintDue_ = false;
  lastRefit_ = now;
}

void X11Host::Mapped(HostWindow& window) {
  if (window.wantsFocus) TakeFocus(window);
}

bool X11Host::PollInput(InputEvent& event) { return pump_.Take(event); }

void X11Host::WaitForInput() { pump_.WaitForPending(); }

int X11Host::ShowMessageBox(std::uint32_t owner, const char* text, const char* caption, UINT style) {
  if (!EnsureDisplay()) return 0;
  HostWindow* ownerWindow = Find(owner);
  MessageBoxRequest request;
  request.text = text != nullptr ? text : "";
  request.caption = caption != nullptr ? caption : "";
  request.style = style;
  request.owner = ownerWindow != nullptr && !ownerWindow->embedded ? ownerWindow->xid : 0;
  std::deque<InputEvent>& pending = pump_.Pending();
  pump_.ReadArrived();
  // A close signal taken just now (or earlier, still unread) would end the
  // box at once; its wake-up byte is gone, so the box must not wait for it.
  if (std::any_of(pending.begin(), pending.end(), [](const InputEvent& event) {
        return event.kind == InputEvent::Kind::CloseRequest && event.window == 0;
      }))
    return 0;
  const std::size_t before = pending.size();
  // Over a cover of the desktop the box is unmanaged too (see
  // x11_message_box_window.h) and takes the keyboard and pointer for as
  // long as it shows.
  if (ownerWindow != nullptr && ownerWindow->covering) grab_->Suspend();
  const int answer = x11::ShowMessageBox(display_, request, desktop::CloseSignalFd());
  if (ownerWindow != nullptr) FocusWindow(owner);
  pump_.ReadArrived();
  message_box::DropFocusChangesAfter(pending, before);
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
  serverSaver_->Tick(desktop::MonotonicNowNs());
}

// Events are read while waiting: a flood that arrives meanwhile is read as
// it comes rather than found in a backlog at the next frame.
void X11Host::WaitForRefresh() {
  lastFrame_ = desktop::NextFrameAfter(refreshOrigin_, refreshPeriod_, lastFrame_, desktop::MonotonicNowNs());
  pump_.ReadUntil(lastFrame_);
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

std::unique_ptr<Host> CreateX11Host(const char* displayName, desktop::DrawTarget target, Display* connection,
                                    std::string noDisplay) {
  return std::make_unique<X11Host>(displayName, target, connection, std::move(noDisplay));
}

}  // namespace platform::x11
