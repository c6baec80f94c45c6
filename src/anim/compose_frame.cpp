#include "anim/compose_frame.h"

#include <ddraw.h>

#include "anim/sprite_table.h"
#include "display/display_state.h"
#include "display/still_drawing.h"

namespace {

// The part of a sprite's cell to draw, and where it lands.
struct SpriteCopy {
  RECT source;
  DWORD x;
  DWORD y;
};

SpriteCopy ClipSprite(const Sprite& sprite) {
  SpriteCopy copy;
  copy.source.left = sprite.width * (sprite.frame % sprite.framesPerRow);
  copy.source.top = (sprite.frame / sprite.framesPerRow) * sprite.height;
  copy.source.right = copy.source.left + sprite.width - 1;
  copy.source.bottom = copy.source.top + sprite.height - 1;
  copy.x = static_cast<DWORD>(sprite.x > 0 ? sprite.x : 0);
  copy.y = static_cast<DWORD>(sprite.y > 0 ? sprite.y : 0);
  if (sprite.x < 0) copy.source.left -= sprite.x;
  if (sprite.y < 0) copy.source.top -= sprite.y;
  // The tests use the sprite's position, not the clipped rectangle, so the
  // four clips are independent of one another.
  if (sprite.x + sprite.width >= kScreenWidth) copy.source.right += kScreenWidth - sprite.width - sprite.x;
  if (sprite.y + sprite.height >= kScreenHeight) copy.source.bottom += kScreenHeight - sprite.height - sprite.y;
  return copy;
}

// Each stage's outcome once busy answers have been repeated away.
HRESULT ClearBackBuffer() {
  DDBLTFX fill = {};
  fill.dwSize = sizeof(fill);
  fill.dwFillColor = 0;
  return RepeatWhileStillDrawing(
      [&] { return displayState.backBuffer->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fill); });
}

HRESULT DrawSprite(const Sprite& sprite) {
  SpriteCopy copy = ClipSprite(sprite);
  return RepeatWhileStillDrawing([&] {
    return displayState.backBuffer->BltFast(copy.x, copy.y, displayState.spriteSheet, &copy.source,
                                            DDBLTFAST_SRCCOLORKEY);
  });
}

HRESULT FlipPrimary() {
  return RepeatWhileStillDrawing([] { return displayState.primary->Flip(nullptr, 0); });
}

}  // namespace

void ComposeFrame() {
  const HRESULT cleared = ClearBackBuffer();
  if (cleared != DD_OK) {
    // A lost surface is restored for the next turn; this frame is dropped
    // whatever the restore gives.
    if (cleared == DDERR_SURFACELOST) RestoreSurfaces();
    return;
  }
  for (const Sprite& sprite : sprites) {
    // A failure other than a loss skips just this sprite. After a successful
    // restore the back buffer is not cleared again: the remaining sprites go
    // over what it holds.
    if (DrawSprite(sprite) == DDERR_SURFACELOST && RestoreSurfaces() != DD_OK) return;
  }
  if (FlipPrimary() == DDERR_SURFACELOST) RestoreSurfaces();
}
