// Putting an 8-bit indexed frame onto 32-bit window pixels.
#pragma once

#include "ddraw/palette_convert.h"
#include "host/frame_scaling.h"

#include <cstdint>
#include <vector>

namespace platform::desktop {

// Writes the frame (width x height indices, rows top-down, pitch bytes
// apart, colours from the 256-entry palette) into the destination rectangle
// of a 32-bit pixel area whose rows are destPitch bytes apart, in the
// converter's pixel layout. Whole-number factors repeat each frame pixel as
// a square; other sizes take the nearest frame pixel. Pixels outside the
// rectangle are not touched; the rectangle must lie inside the destination.
// scratch is working memory kept between frames (only scaled frames use it).
void BlitIndexedFrame(const std::uint8_t* indices, int width, int height, int pitch, const PALETTEENTRY* palette,
                      PaletteConverter& converter, std::uint32_t* dest, int destPitch, const FrameRect& rect,
                      std::vector<std::uint32_t>& scratch);

// Fills a rectangle of a 32-bit pixel area with one value.
void FillPixels(std::uint32_t* dest, int destPitch, const FrameRect& rect, std::uint32_t value);

}  // namespace platform::desktop
