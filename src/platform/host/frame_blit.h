// Putting an 8-bit indexed frame onto 32-bit window pixels.
#pragma once

#include "host/frame_scaling.h"

#include <cstdint>

namespace platform::sdl {

// Writes the frame (width x height indices, rows top-down, pitch bytes
// apart) into the destination rectangle of a 32-bit pixel area (rows
// destPitch bytes apart), each index through the 256-entry table of pixel
// values. Whole-number factors repeat each frame pixel as a square; other
// sizes take the nearest frame pixel. Pixels outside the rectangle are not
// touched. The rectangle must lie inside the destination.
void BlitIndexedFrame(const std::uint8_t* indices, int width, int height, int pitch,
                      const std::uint32_t table[256], std::uint32_t* dest, int destPitch,
                      const FrameRect& rect);

// Fills a rectangle of a 32-bit pixel area with one value.
void FillPixels(std::uint32_t* dest, int destPitch, const FrameRect& rect, std::uint32_t value);

}  // namespace platform::sdl
