// The sprite table: the whole state of the animation, thirty copies of one
// turning disc, each with its own position, velocity and frame rate.
//
// InitSprites fills it once at start-up; MoveSprites (motion.h) updates it on
// every rendered frame; ComposeFrame (compose_frame.h) draws from it. It lives
// for the whole process and is never re-initialised, not even after the
// display's surfaces are lost and restored.
#pragma once

#include <windows.h>

#include "anim/screen.h"

constexpr int kSpriteCount = 30;

// The sprite sheet is a grid of kFrameWidth x kFrameHeight cells,
// kFramesPerRow to a row, numbered row by row from the top left. Animation
// frame n is cell n; the animation uses cells 0 to kFrameCount - 1 only.
constexpr int kFrameWidth = 114;
constexpr int kFrameHeight = 119;
constexpr int kFramesPerRow = 6;
constexpr int kFrameCount = 17;

struct Sprite {
  int x;                // screen column of the frame's left edge
  int y;                // screen row of the frame's top edge
  double vx;            // pixels per millisecond, positive to the right
  double vy;            // pixels per millisecond, positive downwards
  DWORD lastMoveTick;   // tick of the last motion step
  DWORD frameInterval;  // the frame changes once more than this many ms have passed
  DWORD lastFrameTick;  // tick of the last frame change (at first, of initialisation)
  int frame;            // animation frame now shown, 0..frameCount - 1
  int frameCount;       // always kFrameCount
  int width;            // always kFrameWidth
  int height;           // always kFrameHeight
  int framesPerRow;     // always kFramesPerRow
};

// Index order is the order in which motion and composition walk the table,
// so a later sprite is drawn over an earlier one.
extern Sprite sprites[kSpriteCount];

// Seeds the generator with the tick and fills every record from it, six
// draws per record in a fixed order. Called once, by InitSaver, after the
// saver window exists and before the display is set up.
//
// Afterwards: 0 <= x <= 639, 0 <= y <= 479, 0 <= frame <= 16; vx and vy are
// one of -0.08, -0.07, ..., +0.06; frameInterval is 10..59; lastMoveTick is
// at or after lastFrameTick.
void InitSprites();
