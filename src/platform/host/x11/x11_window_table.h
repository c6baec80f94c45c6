// The X11 host's windows, by the layer's window id: each is one X window,
// with black covers on the other monitors, or a child of a window given by
// another program (x11_given_window.h).
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace platform::x11 {

struct WindowSize {
  int width = 0;
  int height = 0;
};

struct HostWindow {
  Window xid = 0;
  std::vector<Window> covers;  // black windows on the other monitors
  bool embedded = false;       // a child of a window of another program
  bool covering = false;       // over the desktop, no window manager's (x11_grabs.h)
  Window parent = 0;           // that window
  bool mapped = false;
  bool wantsFocus = false;
  bool suppressed = false;  // another process took the class: never shown
  WindowSize followSize;    // the parent's last new size, not followed yet
  std::string title;        // what its covers are made with
  std::string className;
};

class WindowTable {
 public:
  // The window of that id; null when there is none (any more).
  HostWindow* Find(std::uint32_t id);
  // The window whose own X window (not a cover) is xid; null for none.
  HostWindow* FindByXid(Window xid);
  // Whether the X window is one of ours: a window or a cover.
  bool Owns(Window xid) const;

  // A new window's id, never 0 and never given before.
  std::uint32_t NextId() { return nextId_++; }
  void Put(std::uint32_t id, const HostWindow& window) { windows_[id] = window; }
  void Erase(std::uint32_t id) { windows_.erase(id); }

  // Every window, by id.
  std::map<std::uint32_t, HostWindow>& All() { return windows_; }

 private:
  std::map<std::uint32_t, HostWindow> windows_;
  std::uint32_t nextId_ = 1;
};

}  // namespace platform::x11
