// The saver's process-wide state put back to its start values between tests,
// and sprite records with the geometry every record carries.
#pragma once

#include "anim/sprite_table.h"
#include "display/display_state.h"
#include "shell/shell.h"

namespace saver_test {

inline void ResetSaverState() {
  active = 0;
  closing = 0;
  mouseMoves = 0;
  displayState = DisplayState{};
  for (Sprite& sprite : sprites) sprite = Sprite{};
}

// A record at (x, y) showing frame, with the fixed geometry and no motion.
inline Sprite SpriteAt(int x, int y, int frame) {
  Sprite sprite{};
  sprite.x = x;
  sprite.y = y;
  sprite.frame = frame;
  sprite.frameCount = kFrameCount;
  sprite.width = kFrameWidth;
  sprite.height = kFrameHeight;
  sprite.framesPerRow = kFramesPerRow;
  return sprite;
}

}  // namespace saver_test
