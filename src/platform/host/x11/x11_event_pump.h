// The X11 host's input: close signals and the server's events, each applied
// to the host's windows (what is mapped, where a window now is, what a given
// window did: x11_given_window.h) and turned into the layer's input
// (x11_events.h), kept in the order it came.
#pragma once

#include "host/host.h"
#include "host/x11/x11_events.h"
#include "host/x11/x11_window_table.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <deque>

namespace platform::x11 {

class X11EventPump {
 public:
  // What only the host does with events about its windows.
  class Listener {
   public:
    // Every event, before anything else is done with it.
    virtual void Arrived(XEvent& event) = 0;
    // The window of that id now has this size.
    virtual void Resized(std::uint32_t id, int width, int height) = 0;
    // The X window's picture was lost and must be drawn again.
    virtual void Exposed(Window xid) = 0;
    // Whether something is above the X window (one of ours, a cover
    // perhaps), as the server said last. Only noted: a storm of windows
    // coming and going is answered once, by EventsRead.
    virtual void Visibility(Window xid, bool obscured) = 0;
    // The X window's colormap stopped being the one the screen shows.
    virtual void ColormapOutOfScreen(Window xid) = 0;
    // The window was mapped; one waiting for the focus can take it now.
    virtual void Mapped(HostWindow& window) = 0;
    // The server's events are about to be read.
    virtual void ReadingEvents() = 0;
    // A burst of events was read: what Resized, Exposed and Visibility told
    // since the last burst may be acted on now, once (or later, when the
    // host paces such answers: WaitAtMostMs then says when).
    virtual void EventsRead() = 0;
    // How long a wait for input may sleep at most, given the pump's own
    // safety net: less while the host has something to try again soon.
    virtual int WaitAtMostMs(int safetyNetMs) = 0;

   protected:
    ~Listener() = default;
  };

  X11EventPump(WindowTable& windows, X11EventTranslator& translator, Listener& listener)
      : windows_(windows), translator_(translator), listener_(listener) {}

  // The display to read, once it is open and set up; until then only close
  // signals arrive.
  void Connect(Display* display) { display_ = display; }

  // Input read and not taken yet, oldest first. The host adds input of its
  // own (close requests) and drops what a message box caused.
  std::deque<InputEvent>& Pending() { return pending_; }
  // Takes the oldest input, reading what has arrived first when none is
  // pending; false when there is none.
  bool Take(InputEvent& event);
  // Reads what has arrived, without waiting: a close signal as the
  // desktop's close request (window 0), then the events the server sent,
  // until none is left, a close signal or input was read, or a few
  // milliseconds have gone, looking for a close signal between any two, so
  // that neither a close nor input waits behind a flood, and a flood is
  // read far faster than another client can make it.
  void ReadArrived();
  // Blocks (never spins) until some input is pending.
  void WaitForPending();
  // Sleeps until the monotonic clock reaches deadlineNs, reading whatever
  // arrives meanwhile, so that events do not pile up while the program
  // waits for the display's next refresh.
  void ReadUntil(std::int64_t deadlineNs);

 private:
  void ApplyAndTranslate(XEvent& event);
  void PushDesktopClose();
  // Sleeps (desktop/input_wait.h) until a source of input is ready or the
  // monotonic clock reaches deadlineNs (-1: only the safety net's).
  void SleepUntil(std::int64_t deadlineNs);

  WindowTable& windows_;
  X11EventTranslator& translator_;
  Listener& listener_;
  Display* display_ = nullptr;
  std::deque<InputEvent> pending_;
};

}  // namespace platform::x11
