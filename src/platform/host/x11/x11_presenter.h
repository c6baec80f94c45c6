// Shows the emulated display's 8-bit frames on an X window, filled to the
// window as frame_scaling.h says, with the cost kept to what changed: each
// flip enlarges (sharp_scaler.h) and sends only the window pixels that show
// a frame pixel that differs from the frame before, through shared memory
// where the server offers it.
//
// Measured under a server without a graphics card (Xvfb), this costs the
// machine far less than sending the frame at its own size and having the
// server enlarge it with RENDER: a sharp enlargement there takes two scaled
// composites over the whole enlarged area, while here only the changed
// pixels are computed and the server merely copies them.
//
// The window's own background (black) shows around the frame; the server
// paints it whenever the window is exposed or resized.
#pragma once

#include "host/frame_damage.h"
#include "host/frame_scaling.h"
#include "host/sharp_scaler.h"

#include <windows.h>

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <vector>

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
  // False when the size is the one it had (nothing was done).
  bool Resize(int windowWidth, int windowHeight);
  // One frame of indices (rows top-down, pitch bytes apart) through the
  // 256-entry palette. Returns once the requests are sent (not drawn).
  void Present(const std::uint8_t* indices, int pitch, const PALETTEENTRY* palette);
  // The window lost its pixels (exposed): the last frame again.
  void Repaint();

 private:
  struct Pool;
  void FitToWindow();
  void SetColours(const PALETTEENTRY* palette);
  // Enlarges area (the frame rectangle's pixels) from the frame and sends it.
  void Send(const std::uint8_t* indices, int pitch, const desktop::FrameRect& area);

  Display* display_;
  Window window_;
  GC gc_;
  int depth_;
  Visual* visual_;
  int frameWidth_;
  int frameHeight_;
  int windowWidth_;
  int windowHeight_;
  bool shown_ = false;  // the window shows a frame, not only its background
  // The visual keeps each colour in a byte of its own, so colours can be
  // mixed byte by byte; else each window pixel shows its nearest frame pixel.
  bool mixes_ = true;
  desktop::FrameScale scale_;
  desktop::FrameDamage damage_;
  desktop::SharpScaler scaler_;
  std::uint32_t colours_[256] = {};
  std::unique_ptr<Pool> pool_;
};

}  // namespace platform::x11
