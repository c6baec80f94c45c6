// Where the box puts its caption strip, icon, lines and OK button, from the
// measured widths of its lines alone, so it can be worked out and tested
// without any font.
#pragma once

#include "host/message_box/message_box_canvas.h"

#include <vector>

namespace platform::message_box {

struct LineMetrics {
  int ascent = 0;   // pixels above the baseline
  int descent = 0;  // pixels below it
  int Height() const { return ascent + descent; }
};

struct MessageBoxLayout {
  int width = 0;
  int height = 0;
  BoxRect strip;         // the caption's, across the top
  int captionX = 0;
  int captionBaseline = 0;
  BoxRect icon;          // empty when the box shows none
  int textX = 0;         // left edge of every line
  int firstBaseline = 0;
  int lineHeight = 0;
  int shownLines = 0;    // the lines that fit whole above the button; the rest is cut
  BoxRect textArea;      // what the lines may ink: below the strip, above the button, inside the frame
  BoxRect button;        // OK, centred at the bottom
};

// The box for lines of these widths (pixels) and a caption of that width,
// at most maxWidth x maxHeight (already within the box's limits), at least
// the box's least size.
MessageBoxLayout LayOutMessageBox(const std::vector<int>& lineWidths, int captionWidth, int okWidth,
                                  bool withIcon, const LineMetrics& metrics, int maxWidth, int maxHeight);

}  // namespace platform::message_box
