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
// Any visual that can show the palette's colours does: true or direct
// colour of any depth (the pixels in the server's own layout for that
// depth), and an 8-bit pseudo-colour screen through a colormap of the
// window's own that holds the 256 palette entries themselves.
//
// The window's own background (black) shows around the frame; the server
// paints it whenever the window is exposed or resized.
#pragma once

#include "host/picture/frame_damage.h"
#include "host/picture/frame_scaling.h"
#include "host/picture/pixel_format.h"
#include "host/picture/sharp_scaler.h"
#include "host/x11/x11_shared_pixels.h"

#include <windows.h>

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace platform::x11 {

class X11Presenter {
 public:
  // Frames of frameWidth x frameHeight onto window (of the given visual and
  // depth), now windowWidth x windowHeight; the pixels go through memory
  // shared with the server in the best way it offers, no better than
  // sharing (x11_shared_pixels.h).
  X11Presenter(Display* display, Window window, Visual* visual, int depth, int frameWidth, int frameHeight,
               int windowWidth, int windowHeight, PixelSharing sharing = PixelSharing::kMemoryFile);
  ~X11Presenter();
  X11Presenter(const X11Presenter&) = delete;
  X11Presenter& operator=(const X11Presenter&) = delete;

  // The window has a new size: the frame is fitted anew and shown again.
  // False when the size is the one it had (nothing was done).
  bool Resize(int windowWidth, int windowHeight);
  // Why the window's visual cannot show the palette (a grey or fixed-colour
  // visual, a colormap the server would not give); nullptr when it can.
  const char* Unsupported() const { return unsupported_; }

  // One frame of indices (rows top-down, pitch bytes apart) through the
  // 256-entry palette. Returns once the requests are sent (not drawn). The
  // first frame is checked: refused through shared memory, it is sent again
  // in plain requests; false when the server refuses those too (nothing can
  // be shown).
  bool Present(const std::uint8_t* indices, int pitch, const PALETTEENTRY* palette);
  // The window lost its pixels (exposed): the last frame again.
  void Repaint();
  // Where the window has a colormap of its own (pseudo and direct colour),
  // it becomes the one the screen shows: for a window that holds the whole
  // screen, whenever another client (a window manager following its own
  // focus) has put another in its place.
  void InstallColormap();
  // How the pixels reach the server now (the first frame refused through
  // shared memory gives it up).
  PixelSharing Sharing() const;

 private:
  struct Pool;
  void ChooseFormat();
  void MakeColormap();
  void StopSharing();
  // Waits, if it must, until the server has read all that was sent from the
  // pool, which then starts over.
  void StartPoolOver();
  void FitToWindow();
  // Sends every request still buffered, reading nothing where it can.
  void Flush();
  void SetColours(const PALETTEENTRY* palette);
  // Sends what changed since the last frame.
  void Draw(const std::uint8_t* indices, int pitch, const PALETTEENTRY* palette);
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
  desktop::PixelFormat format_;
  int scanlinePad_ = 32;  // bits each row of pixels is padded to
  // The visual keeps each colour in a byte of its own, so colours can be
  // mixed byte by byte; else each window pixel shows its nearest frame pixel.
  bool mixes_ = true;
  // Pseudo colour: the pixels are the palette's indices, the colormap holds
  // the colours.
  bool indexed_ = false;
  Colormap colormap_ = 0;  // the window's own, when its visual needs one
  PALETTEENTRY stored_[256] = {};  // the palette colours_ (and the colormap) hold
  bool storedAny_ = false;
  bool sentAny_ = false;  // pixels have been sent
  bool checked_ = false;  // the first frame with pixels went through
  const char* unsupported_ = nullptr;
  desktop::FrameScale scale_;
  desktop::FrameDamage damage_;
  std::vector<desktop::FrameRect> areas_;  // the window areas of this frame's changes (kept for its memory)
  desktop::SharpScaler scaler_;
  std::uint32_t colours_[256] = {};
  std::unique_ptr<Pool> pool_;
};

}  // namespace platform::x11
