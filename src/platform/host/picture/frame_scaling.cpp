/*
 * Fits a frame into a window with its shape kept, then picks the whole-number enlargement that
 * reaches the fitted rectangle. FrameScaleFor relies on FrameDestination returning zero width for
 * empty sizes, which also keeps its divisions from dividing by zero.
 */
#include "host/picture/frame_scaling.h"

#include <algorithm>
#include <cstdint>

namespace platform::desktop {

FrameRect FrameDestination(int frameWidth, int frameHeight, int windowWidth, int windowHeight) {
  if (frameWidth <= 0 || frameHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return {};
  int width = 0;
  int height = 0;
  // Cross-multiplied in 64 bits, which compares the shapes without division.
  if (std::int64_t{windowWidth} * frameHeight <= std::int64_t{windowHeight} * frameWidth) {
    // The window is relatively narrower than the frame: its width decides.
    width = windowWidth;
    // Rounds to nearest: 320x200 in 1000x1000 gives (400000 + 320) / 640 = 625.
    height = static_cast<int>((2 * std::int64_t{frameHeight} * windowWidth + frameWidth) / (2 * frameWidth));
  } else {
    height = windowHeight;
    width = static_cast<int>((2 * std::int64_t{frameWidth} * windowHeight + frameHeight) / (2 * frameHeight));
  }
  width = std::clamp(width, 1, windowWidth);
  height = std::clamp(height, 1, windowHeight);
  return {(windowWidth - width) / 2, (windowHeight - height) / 2, width, height};
}

FrameScale FrameScaleFor(int frameWidth, int frameHeight, int windowWidth, int windowHeight) {
  FrameScale scale;
  scale.rect = FrameDestination(frameWidth, frameHeight, windowWidth, windowHeight);
  if (scale.rect.width == 0) return scale;
  const int across = (scale.rect.width + frameWidth - 1) / frameWidth;
  const int down = (scale.rect.height + frameHeight - 1) / frameHeight;
  // For 320x200 shown at 800x500 both sides round up to 3; 960 is not 800, so smooth is set.
  scale.wholeFactor = std::max({across, down, 1});
  scale.smooth = scale.rect.width != frameWidth * scale.wholeFactor ||
                 scale.rect.height != frameHeight * scale.wholeFactor;
  return scale;
}

}  // namespace platform::desktop
