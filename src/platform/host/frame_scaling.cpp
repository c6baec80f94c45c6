/*
 * Computes the centred rectangle a frame fills on a window, by whole-number growth or proportional
 * shrinking.
 */
#include "host/frame_scaling.h"

#include <algorithm>
#include <cstdint>

namespace platform::sdl {

FrameRect FrameDestination(int frameWidth, int frameHeight, int windowWidth, int windowHeight) {
  if (frameWidth <= 0 || frameHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return {};
  int width = 0;
  int height = 0;
  // 640x480 on 1920x1080 gives min(3, 2) = 2, so 1280x960 at (320, 60).
  const int factor = std::min(windowWidth / frameWidth, windowHeight / frameHeight);
  if (factor >= 1) {
    width = frameWidth * factor;
    height = frameHeight * factor;
  } else if (std::int64_t{windowWidth} * frameHeight <= std::int64_t{windowHeight} * frameWidth) {
    // The window is relatively narrower than the frame: its width decides.
    width = windowWidth;
    // Multiplied in 64 bits before dividing: 640x480 on 500x400 gives 480 * 500 / 640 = 375.
    height = static_cast<int>(std::int64_t{frameHeight} * windowWidth / frameWidth);
  } else {
    height = windowHeight;
    width = static_cast<int>(std::int64_t{frameWidth} * windowHeight / frameHeight);
  }
  // Rounding down can reach 0 for very thin shapes.
  width = std::max(width, 1);
  height = std::max(height, 1);
  return {(windowWidth - width) / 2, (windowHeight - height) / 2, width, height};
}

}  // namespace platform::sdl
