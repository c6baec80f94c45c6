// Shows the emulated display's 8-bit frames on an X window, filled to the
// window as frame_scaling.h says, with the cost kept to what changed: each
// flip sends only the parts of the frame that differ from the one before,
// at the frame's own size, and the X server enlarges them onto the window
// (RENDER's scaled composite, which real drivers do on the graphics card).
// Where the server has no RENDER, the frame is enlarged here and sent whole.
//
// The window's own background (black) shows around the frame; the server
// paints it whenever the window is exposed or resized.
#pragma once

#include "host/frame_damage.h"
#include "host/frame_scaling.h"

#include <windows.h>

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>

namespace platform::x11 {

class X11Presenter {
 public:
  // Frames of frameWidth x frameHeight onto window (of the given visual and
  // depth), now windowWidth x windowHeight.
  X11Presenter(Display* display, Window window, Visual* visual, int depth, int frameWidth, int frameHeight,
               int windowWidth, int windowHeight);
  ~X11Presenter();
  X11Presenter(const X11Presenter&) = delete;
  X11Presenter& operator=(const X11Presenter&) = delete;

  // The window has a new size: the frame is fitted anew and shown again.
  void Resize(int windowWidth, int windowHeight);
  // One frame of indices (rows top-down, pitch bytes apart) through the
  // 256-entry palette. Returns once the requests are sent (not drawn).
  void Present(const std::uint8_t* indices, int pitch, const PALETTEENTRY* palette);
  // The window lost its pixels (exposed): the last frame again.
  void Repaint();

 private:
  struct Resources;
  void Compose(const desktop::FrameRect& changed);
  void FitToWindow();

  Display* display_;
  Window window_;
  int frameWidth_;
  int frameHeight_;
  int windowWidth_;
  int windowHeight_;
  bool shown_ = false;  // a frame has been sent since the last fit
  desktop::FrameScale scale_;
  desktop::FrameDamage damage_;
  std::unique_ptr<Resources> resources_;
};

}  // namespace platform::x11
