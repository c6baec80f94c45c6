#include "anim/sprite_table.h"

#include <cstdlib>

Sprite sprites[kSpriteCount];

namespace {
// A velocity step of -8..+6 hundredths of a pixel per millisecond: eight
// steps to the left or up, six to the right or down.
double DrawVelocity() { return (std::rand() % 15 - 8) * 0.01; }
}  // namespace

void InitSprites() {
  std::srand(GetTickCount());
  for (Sprite& sprite : sprites) {
    sprite.x = std::rand() % kScreenWidth;
    sprite.y = std::rand() % kScreenHeight;
    sprite.frameInterval = static_cast<DWORD>(std::rand() % 50 + 10);
    sprite.vx = DrawVelocity();
    sprite.vy = DrawVelocity();
    sprite.width = kFrameWidth;
    sprite.height = kFrameHeight;
    sprite.frameCount = kFrameCount;
    sprite.framesPerRow = kFramesPerRow;
    sprite.frame = std::rand() % sprite.frameCount;
    sprite.lastFrameTick = GetTickCount();
    sprite.lastMoveTick = GetTickCount();
  }
}
