// X events of the host's windows as the input the layer's USER part turns
// into messages. Reads only the event records (and asks the caller for key
// symbols), so tests can feed it made-up events without a display.
#pragma once

#include "host/host.h"
#include "host/x11/x11_window_manager.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>

namespace platform::x11 {

class X11EventTranslator {
 public:
  // The unshifted key symbol of a key number (XkbKeycodeToKeysym(display,
  // keycode, 0, 0) in the real host).
  using KeysymOf = std::function<unsigned long(unsigned keycode)>;
  explicit X11EventTranslator(KeysymOf keysymOf);

  // The X window xid shows host window id: events on it are reported as
  // that window's, their pointer positions relative to the host window's
  // origin (originX, originY: the host window's top-left corner on the
  // root window). Several X windows may show one host window (the black
  // covers on the other monitors). Events of windows that are not (or no
  // longer) registered are dropped.
  void AddWindow(std::uint32_t id, Window xid, int originX, int originY);
  void RemoveWindow(std::uint32_t id);  // every X window of that host window
  void RemoveXid(Window xid);           // one of them (a cover no longer needed)
  // The host window's origin moved (it was reconfigured).
  void MoveOrigin(std::uint32_t id, int originX, int originY);

  // Appends the input that the event stands for, in order; nothing for
  // events the platform would not report.
  // - KeyPress/KeyRelease: the platform's keys (desktop/key_map.h's
  //   AppendKeyInput: AltGr as Ctrl then the right Alt, keys without a code
  //   dropped) with the system-key rule from the event's modifier state
  //   (Mod1 is Alt, ControlMask Ctrl); a press of a key that
  //   is already down (no release in between: X's auto-repeat with
  //   detectable repeat on) is a repeat; a release immediately followed by a
  //   press of the same key at the same time stamp (auto-repeat without
  //   detectable repeat) is reported as one repeated press (the caller gives
  //   the next queued event, if any, through Translate's peek argument);
  //   the keys held are forgotten on any FocusOut of our windows (grabs
  //   included), as their releases then go to another client and a press
  //   after the focus returns is a new one;
  // - MotionNotify as MouseMove, ButtonPress/ButtonRelease of buttons 1, 3,
  //   2 as Left, Right, Middle, buttons 4/5 as one wheel notch away from /
  //   towards the user (WHEEL_DELTA, -WHEEL_DELTA) on the press only,
  //   buttons 6 and up dropped; positions as said above (the event's root
  //   position less the origin, so a cover's events need no position of
  //   their own);
  // - FocusIn/FocusOut with mode NotifyNormal or NotifyWhileGrabbed and a
  //   detail other than NotifyInferior, NotifyPointer and NotifyPointerRoot
  //   as FocusGained/FocusLost (a keyboard grab by a tool or the window
  //   manager, NotifyGrab/NotifyUngrab, is no change of application);
  // - ClientMessage WM_PROTOCOLS/WM_DELETE_WINDOW as CloseRequest (the atoms
  //   are given by SetDeleteProtocol);
  // - UnmapNotify as DisplayLost and a later MapNotify as DisplayBack, each
  //   only on a change (the first mapping of a new window is no
  //   DisplayBack), for the window's first X window only (the one given
  //   by the first AddWindow of the id), judged by the window that was
  //   (un)mapped, not the one the event was sent to.
  void Translate(const XEvent& event, const XEvent* next, std::deque<InputEvent>& out);
  void SetDeleteProtocol(const DeleteWindowProtocol& protocol);

  // Whether Translate took `next` as part of `event` (a repeated key): the
  // caller then drops it.
  bool ConsumedNext() const { return consumedNext_; }

 private:
  struct Target {
    std::uint32_t id = 0;
    bool first = false;
  };
  struct HostWindow {
    int originX = 0;
    int originY = 0;
    bool mapped = false;
    bool lost = false;  // DisplayLost reported and not yet followed by DisplayBack
  };
  void OnKey(const XKeyEvent& key, const XEvent* next, std::uint32_t id, std::deque<InputEvent>& out);
  void OnButton(const XButtonEvent& button, const HostWindow& window, std::uint32_t id,
                std::deque<InputEvent>& out);
  KeysymOf keysymOf_;
  std::map<Window, Target> xids_;
  std::map<std::uint32_t, HostWindow> windows_;
  std::set<unsigned> keysDown_;
  DeleteWindowProtocol deleteWindow_;
  bool consumedNext_ = false;
};

}  // namespace platform::x11
