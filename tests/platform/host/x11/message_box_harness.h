// What the message box tests do on a private X server: show a box on a
// thread of its own (on its own connection), and look at it and answer it
// from another connection as a desktop user and tools would.
#pragma once

#include "host/x11/x11_message_box.h"

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform::x11::testing {

using namespace std::chrono_literals;

// Runs ShowMessageBox on a thread; the display is the thread's until the box
// has returned.
class ShownBox {
 public:
  ShownBox(Display* display, std::string text, std::string caption, UINT style, Window owner, int interruptFd);
  ~ShownBox();  // waits for the box to return
  ShownBox(const ShownBox&) = delete;
  ShownBox& operator=(const ShownBox&) = delete;

  // The box's answer once it has returned within the time, else nothing.
  std::optional<int> AnswerWithin(std::chrono::milliseconds time);

 private:
  std::string text_;
  std::string caption_;
  std::promise<int> answer_;
  std::shared_future<int> future_;
  std::thread thread_;
};

struct Geometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The desktop's view of the server, on a connection of its own.
class Desktop {
 public:
  explicit Desktop(Display* display) : display_(display) {}

  // The viewable top-level window whose WM_NAME is this, 0 when none.
  Window TopLevelNamed(const std::string& name) const;
  // Waits (a few seconds at most) until such a window exists and has the
  // keyboard focus; 0 when it never did.
  Window WaitForFocusedBox(const std::string& name) const;

  // A property's bytes and type, nothing when the window has no such one.
  struct Property {
    std::string type;
    int format = 0;
    std::vector<unsigned char> bytes;
    std::vector<unsigned long> Items() const;  // for format 32
  };
  std::optional<Property> Read(Window window, const char* name) const;
  Geometry GeometryOf(Window window) const;  // on the root window
  Window Focus() const;

  // Real input through XTest, as a person at the keyboard and mouse.
  void Key(unsigned long keysym) const;
  void Press(int rootX, int rootY, unsigned button) const;
  void Release(int rootX, int rootY, unsigned button) const;
  void Click(int rootX, int rootY, unsigned button) const;
  // A WM_PROTOCOLS message as a window manager sends it.
  void SendProtocol(Window window, const char* protocol) const;

  Display* display() const { return display_; }

 private:
  Display* display_;
};

}  // namespace platform::x11::testing
