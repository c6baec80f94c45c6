/*
 * Turns elapsed ticks into sprite positions and cell numbers, then has them drawn: UpdateFrame
 * hands one tick reading to MoveSprites, which updates the shared sprites table in place before
 * ComposeFrame reads it.
 */
#include "anim/motion.h"

#include "anim/compose_frame.h"
#include "anim/sprite_table.h"

namespace {
// Elapsed ms times velocity, truncated toward zero. At most 2^32 - 1 ms at
// 0.08 px/ms stays far inside an int.
int Step(double elapsed, double velocity) { return static_cast<int>(elapsed * velocity); }

int Wrap(int position, int size, int screenSize) {
  if (position >= screenSize) position = -size;
  // A position just set to -size sums to 0 here and stays: 640 with size 100 ends at -100, not
  // 639.
  if (position + size < 0) position = screenSize - 1;
  return position;
}
}  // namespace

void MoveSprites(DWORD now) {
  for (Sprite& sprite : sprites) {
    const double elapsed = static_cast<double>(static_cast<DWORD>(now - sprite.lastMoveTick));
    sprite.x += Step(elapsed, sprite.vx);
    sprite.y += Step(elapsed, sprite.vy);
    sprite.lastMoveTick = now;
    sprite.x = Wrap(sprite.x, sprite.width, kScreenWidth);
    sprite.y = Wrap(sprite.y, sprite.height, kScreenHeight);
    // With an interval of 10 the cell changes at 11 ms, and by one step however long the gap.
    if (static_cast<DWORD>(now - sprite.lastFrameTick) > sprite.frameInterval) {
      sprite.frame = (sprite.frame + 1) % sprite.frameCount;
      sprite.lastFrameTick = now;
    }
  }
}

void UpdateFrame() {
  const DWORD now = GetTickCount();
  MoveSprites(now);
  ComposeFrame();
}
