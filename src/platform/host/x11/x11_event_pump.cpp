#include "host/x11/x11_event_pump.h"

#include "host/desktop/close_signals.h"
#include "host/desktop/frame_pacing.h"
#include "host/desktop/input_wait.h"
#include "host/x11/x11_given_window.h"

#include <algorithm>

namespace platform::x11 {
namespace {

// How long one wait for input sleeps at most before looking again. Only a
// safety net: every source of input wakes the wait itself.
constexpr int kWaitSafetyNetMs = 250;
// How long one read of the server's events goes on at most before the
// program gets its turn again (a frame, or input to take): far more than it
// takes to read what a flood brings in that time.
constexpr std::int64_t kReadAtMostNs = 4'000'000;

// Whether the window is on another screen of the server than ours; a window
// already gone is on no screen.
bool OnAnotherScreen(Display* display, Window xid) {
  if (xid == None || xid == PointerRoot) return false;
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, xid, &attributes) && attributes.root != DefaultRootWindow(display);
}

}  // namespace

void X11EventPump::ApplyAndTranslate(XEvent& event) {
  const Window xid = event.xany.window;
  listener_.Arrived(event);
  FollowGivenWindows(windows_, event, pending_);
  switch (event.type) {
    case ConfigureNotify: {
      for (auto& [id, window] : windows_.All()) {
        if (window.xid != event.xconfigure.window) continue;
        if (!window.embedded) translator_.MoveOrigin(id, event.xconfigure.x, event.xconfigure.y);
        listener_.Resized(id, event.xconfigure.width, event.xconfigure.height);
      }
      break;
    }
    case Expose:
      if (event.xexpose.count == 0) listener_.Exposed(xid);
      return;
    case MapNotify: {
      HostWindow* window = windows_.FindByXid(xid);
      if (window != nullptr) {
        window->mapped = true;
        listener_.Mapped(*window);
      }
      break;
    }
    case UnmapNotify: {
      HostWindow* window = windows_.FindByXid(xid);
      if (window != nullptr) window->mapped = false;
      break;
    }
    case VisibilityNotify:
      if (windows_.Owns(xid)) listener_.Visibility(xid, event.xvisibility.state != VisibilityUnobscured);
      return;
    case ColormapNotify:
      // Not a change of the window's colormap (c_new), but of whether it shows.
      if (!event.xcolormap.c_new && event.xcolormap.state == ColormapUninstalled) listener_.ColormapOutOfScreen(xid);
      return;
    case DestroyNotify:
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
    if (windows_.Owns(focus) || OnAnotherScreen(display_, focus)) pending_.pop_back();
  }
}

void X11EventPump::ReadArrived() {
  if (desktop::TakeCloseSignal()) PushDesktopClose();
  if (display_ == nullptr) return;
  listener_.ReadingEvents();
  const std::size_t before = pending_.size();
  const std::int64_t until = desktop::MonotonicNowNs() + kReadAtMostNs;
  // Xlib's queue is looked at first: XPending asks the socket each time.
  while (XQLength(display_) > 0 || XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    ApplyAndTranslate(event);
    if (desktop::TakeCloseSignal()) {
      PushDesktopClose();
      break;
    }
    // Input goes to the program at once; what comes after it is read next time.
    if (pending_.size() > before || desktop::MonotonicNowNs() >= until) break;
  }
  FollowGivenSizes(display_, windows_);
  listener_.EventsRead();
}

void X11EventPump::PushDesktopClose() {
  pending_.push_back(InputEvent::Of(InputEvent::Kind::CloseRequest, 0));
}

bool X11EventPump::Take(InputEvent& event) {
  if (pending_.empty()) ReadArrived();
  if (pending_.empty()) return false;
  event = pending_.front();
  pending_.pop_front();
  return true;
}

void X11EventPump::SleepUntil(std::int64_t deadlineNs) {
  // Events may already sit in Xlib's queue, where the socket shows nothing.
  if (display_ != nullptr && XEventsQueued(display_, QueuedAfterFlush) > 0) return;
  const std::int64_t safetyNet =
      desktop::DeadlineInMs(display_ != nullptr ? listener_.WaitAtMostMs(kWaitSafetyNetMs) : kWaitSafetyNetMs);
  // Whatever woke it is read by the next ReadArrived.
  desktop::WaitForDisplayOrSignal(display_ != nullptr ? ConnectionNumber(display_) : -1,
                                  deadlineNs < 0 ? safetyNet : std::min(deadlineNs, safetyNet));
}

void X11EventPump::WaitForPending() {
  for (;;) {
    ReadArrived();
    if (!pending_.empty()) return;
    SleepUntil(-1);
  }
}

void X11EventPump::ReadUntil(std::int64_t deadlineNs) {
  for (;;) {
    ReadArrived();
    if (desktop::MonotonicNowNs() >= deadlineNs) return;
    SleepUntil(deadlineNs);
  }
}

}  // namespace platform::x11
