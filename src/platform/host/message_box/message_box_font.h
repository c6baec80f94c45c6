// The box's one font: found through fontconfig, drawn by FreeType with
// grey-level antialiasing. No other part of the layer includes either.
#pragma once

#include "host/message_box/message_box_canvas.h"
#include "host/message_box/message_box_layout.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace platform::message_box {

class MessageBoxFont {
 public:
  // A sans-serif face at this size (pixels from line to line, about), or
  // else any face fontconfig knows that FreeType can draw; null when there
  // is none. fontconfig is asked afresh each time (FONTCONFIG_FILE and the
  // fonts installed count as they are now).
  static std::unique_ptr<MessageBoxFont> Find(int pixelSize);
  ~MessageBoxFont();
  MessageBoxFont(const MessageBoxFont&) = delete;
  MessageBoxFont& operator=(const MessageBoxFont&) = delete;

  LineMetrics Metrics() const { return metrics_; }
  // The pen's advance over the text, in pixels; counting stops once it
  // passes limit (the box could not show more).
  int WidthOf(std::u32string_view text, int limit);
  // Draws the text from x with its baseline at y, in rgb over what is
  // there, nothing outside clip; stops at clip's right edge.
  void Draw(Canvas& canvas, std::u32string_view text, int x, int y, std::uint32_t rgb, const BoxRect& clip);

 private:
  struct Library;
  explicit MessageBoxFont(std::unique_ptr<Library> library);
  int AdvanceOf(char32_t code);

  std::unique_ptr<Library> library_;
  LineMetrics metrics_;
  std::unordered_map<char32_t, int> advances_;
};

}  // namespace platform::message_box
