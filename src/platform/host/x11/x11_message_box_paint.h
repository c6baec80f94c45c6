// Puts the message box's picture (host/message_box/message_box.h) in its
// window, in the pixels of the screen's visual: true or direct colour of
// any depth through the layer's one pixel conversion, and other visuals
// through colours taken from the default colormap.
#pragma once

#include "host/message_box/message_box.h"
#include "host/picture/pixel_format.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace platform::x11 {

class MessageBoxPainter {
 public:
  MessageBoxPainter(Display* display, int screen);
  ~MessageBoxPainter();
  MessageBoxPainter(const MessageBoxPainter&) = delete;
  MessageBoxPainter& operator=(const MessageBoxPainter&) = delete;

  // The pixel of a colour (0x00RRGGBB) on the screen: the window's
  // background, shown until the first Paint.
  unsigned long PixelOf(std::uint32_t rgb);

  // Makes the drawing context for the box's window; before any Paint.
  void Attach(Window box);
  // The whole picture at the window's origin.
  void Paint(const message_box::MessageBoxPicture& picture);

 private:
  Display* display_;
  int screen_;
  Visual* visual_;
  int depth_;
  bool trueColour_;
  int bitsPerPixel_ = 0;  // of the depth's images; 0 when PackPixels cannot write them
  desktop::PixelFormat format_;  // on true or direct colour
  Window box_ = 0;
  GC gc_ = nullptr;
  std::unordered_map<std::uint32_t, unsigned long> allocated_;  // on a colormap: colour -> pixel
};

}  // namespace platform::x11
