// Where an emulated display mode's frame lands on a real window.
#pragma once

namespace platform::sdl {

struct FrameRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const FrameRect&, const FrameRect&) = default;
};

// The frame keeps its aspect and sits centred on the window, with black bars
// where the shapes differ. It grows by the largest whole-number factor that
// fits, so every frame pixel becomes the same square of window pixels; only
// a window smaller than the frame shrinks it, then by the exact fitting
// ratio (rounded down, at least one pixel). Empty for empty sizes.
FrameRect FrameDestination(int frameWidth, int frameHeight, int windowWidth, int windowHeight);

}  // namespace platform::sdl
