// Draws the message box: its face, the icon for the style, the lines and the
// OK button (sunken while the pointer holds it down).
#pragma once

#include "host/x11/x11_message_box_layout.h"

#include <windows.h>

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace platform::x11 {

// Whether a box of this style shows an icon.
bool MessageBoxHasIcon(UINT style);

class MessageBoxPainter {
 public:
  // font may be null: the box is then drawn without any text.
  MessageBoxPainter(Display* display, int screen, XFontStruct* font, UINT style);
  ~MessageBoxPainter();
  MessageBoxPainter(const MessageBoxPainter&) = delete;
  MessageBoxPainter& operator=(const MessageBoxPainter&) = delete;

  unsigned long Face() const { return face_; }
  unsigned long Border() const { return dark_; }

  // Makes the drawing context for the box's window; before any Paint.
  void Attach(Window box);
  void Paint(const MessageBoxLayout& layout, const std::vector<std::string>& lines, bool buttonDown);

 private:
  unsigned long Colour(unsigned rgb, unsigned long fallback);
  void PaintIcon(const BoxRect& icon);
  void PaintButton(const BoxRect& button, bool down);
  void Text(int x, int y, const char* text, int length);

  Display* display_;
  int screen_;
  XFontStruct* font_;
  UINT style_;
  Window box_ = 0;
  GC gc_ = nullptr;
  std::vector<unsigned long> allocated_;
  unsigned long face_, light_, shadow_, dark_, ink_, iconFill_;
};

}  // namespace platform::x11
