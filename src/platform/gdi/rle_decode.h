// Decoding of BI_RLE8 and BI_RLE4 pixel data from outside the program.
//
// The data is a sequence of two-byte codes, read from the bottom row up:
//   n v (n > 0)   n pixels of v (RLE4: the two indices of v in turn, the
//                 high one first)
//   0 0           end of line: on to the start of the next row up
//   0 1           end of bitmap: decoding ends
//   0 2 dx dy     move dx pixels right and dy rows up
//   0 n (n >= 3)  n pixels given one by one in the bytes that follow
//                 (RLE4: two to a byte, high first), padded to an even
//                 number of bytes
// Every pixel lands where the codes say or nowhere: one right of the row's
// end or above the top row is dropped, never wrapped into another row.
// Pixels no code reaches keep index 0. Decoding ends at the end of bitmap,
// or where the data ends: a code or run that the data cuts short is dropped
// whole, and what came before it stays.
#pragma once

#include "gdi/dib.h"

#include <cstdint>
#include <span>

namespace platform::gdi {

// Decodes into a blank bottom-up DIB of 8 bits (BI_RLE8) or 4 bits
// (BI_RLE4); never reads outside the data or writes outside the picture.
void DecodeRle(std::span<const std::uint8_t> data, Dib& dib);

}  // namespace platform::gdi
