// Time-based motion and frame advance: every rendered frame begins here.
#pragma once

#include <windows.h>

// Advances every sprite, in table order, by the time since its last step:
// x and y move by elapsed * velocity with the product truncated toward zero
// (the fraction is dropped, not carried); a sprite past the right or bottom
// edge re-enters wholly hidden at -width / -height, one past the left or top
// edge re-enters on column 639 / row 479, the overshoot discarded. The frame
// moves on by one, modulo frameCount, once more than frameInterval ms have
// passed since the last change, and the time beyond the interval is dropped.
// Tick differences are unsigned, so a wrap of the tick count is harmless.
//
// Afterwards: -width <= x <= 639, -height <= y <= 479,
// 0 <= frame <= frameCount - 1, and lastMoveTick == now.
void MoveSprites(DWORD now);

// One rendered frame: reads the tick once, moves the sprites, then composes
// and shows the frame. Called by the main loop in every idle turn while
// active is set.
void UpdateFrame();
