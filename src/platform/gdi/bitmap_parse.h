// Parsing of bitmap bytes that come from outside the program (resources,
// files): the one place where a DIB's header is trusted or refused.
//
// Accepted: an info header of 40, 108 or 124 bytes; biPlanes 1; 1, 4, 8, 24
// or 32 bits per pixel; BI_RGB, or BI_BITFIELDS at 32 bits with the standard
// masks (red 0x00FF0000, green 0x0000FF00, blue 0x000000FF); rows bottom-up
// (positive biHeight) or top-down (negative); width and height 1 to
// kMaxDibDimension; pixels within kMaxDibPixelBytes. Everything else, and
// every input whose header, masks, colour table or pixels do not lie wholly
// inside the bytes given, is refused with nullopt. No input makes these read
// outside the span or overflow: all sizes are checked in 64 bits first.
//
// The colour table of an indexed DIB has biClrUsed entries, 2^biBitCount
// when biClrUsed is 0, and never more than 2^biBitCount: a larger count is
// limited to it, both as the number of colours and as the size of the table
// that the pixels of a packed DIB follow. biSizeImage is not relied on.
#pragma once

#include "gdi/dib.h"

#include <cstdint>
#include <optional>
#include <span>

namespace platform::gdi {

// A packed DIB, as a bitmap resource holds it: the info header, the masks of
// a 40-byte BI_BITFIELDS header, the colour table, then the pixels.
std::optional<Dib> ParsePackedDib(std::span<const std::uint8_t> bytes);

// A bitmap file: a 14-byte BITMAPFILEHEADER starting "BM", then a packed
// DIB whose pixels start bfOffBits bytes from the start of the file (at or
// after the end of the colour table). bfSize and the reserved words are not
// relied on.
std::optional<Dib> ParseBitmapFile(std::span<const std::uint8_t> bytes);

}  // namespace platform::gdi
