// Where the message box puts its text, icon and OK button, from the text's
// measured lines alone, so it can be worked out without a display.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::x11 {

// The text as the lines the box shows: split at '\n', a '\r' before it
// dropped (texts written for Windows end their lines with "\r\n").
std::vector<std::string> MessageBoxLines(std::string_view text);

struct BoxRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool Contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

struct MessageBoxFont {
  int ascent = 0;   // 0 and 0 when there is no font: the box keeps its shape
  int descent = 0;  // and the lines take no room
  std::function<int(std::string_view)> widthOf;  // pixels; may be empty
};

struct MessageBoxLayout {
  int width = 0;
  int height = 0;
  BoxRect icon;    // empty when the box shows none
  int textX = 0;   // left edge of every line
  int firstBaseline = 0;
  int lineHeight = 0;
  BoxRect button;  // OK, centred at the bottom
};

// The box's size and parts for these lines, at most maxWidth x maxHeight
// (the screen), whatever the text.
MessageBoxLayout LayOutMessageBox(const std::vector<std::string>& lines, bool withIcon,
                                  const MessageBoxFont& font, int maxWidth, int maxHeight);

}  // namespace platform::x11
