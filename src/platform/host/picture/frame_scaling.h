// Where an emulated display mode's frame lands on a real window, and how it
// is enlarged to get there.
#pragma once

namespace platform::desktop {

struct FrameRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const FrameRect&, const FrameRect&) = default;
};

// The frame fills the window as a monitor shows a mode of the frame's size:
// across the window's whole height or width, whichever binds, its shape kept
// (the other side rounded to the nearest pixel, at least one), centred, with
// black bars where the shapes differ. Empty for empty sizes.
FrameRect FrameDestination(int frameWidth, int frameHeight, int windowWidth, int windowHeight);

// How the frame becomes that rectangle with its pixels kept sharp: every
// frame pixel is first repeated as a square of wholeFactor x wholeFactor
// (the smallest whole number that reaches the rectangle, at least 1), and
// that picture is then reduced smoothly to the rectangle's size, unless it
// already has that size (smooth false: a plain whole-number enlargement).
// Never a blur of the whole picture, never pixels of uneven widths.
struct FrameScale {
  FrameRect rect;
  int wholeFactor = 1;
  bool smooth = false;
};
FrameScale FrameScaleFor(int frameWidth, int frameHeight, int windowWidth, int windowHeight);

}  // namespace platform::desktop
