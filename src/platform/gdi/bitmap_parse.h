// Parsing of bitmap bytes that come from outside the program (resources,
// files): the one place where a DIB is trusted or refused.
//
// Accepted: the headers, depths and compressions that ReadDibHeader takes
// (dib_header.h): core headers at 1, 4, 8 and 24 bits; info headers at 1,
// 4, 8, 16, 24 and 32 bits, uncompressed, BI_RLE8, BI_RLE4, or
// BI_BITFIELDS with any masks that fit; rows bottom-up or top-down; any
// width and height whose pixels fit within kMaxDibPixelBytes. Everything
// else, and every input whose header, masks, colour table or pixel data do
// not lie wholly inside the bytes given, is refused with nullopt. No input
// makes these read outside the span or overflow: all sizes are checked in
// 64 bits first, and the picture is made only once its data is known to be
// there.
//
// The colour table of an indexed DIB has biClrUsed entries, 2^biBitCount
// when biClrUsed is 0, and never more than 2^biBitCount: a larger count is
// limited to it, both as the number of colours and as the size of the table
// that the pixels of a packed DIB follow. A core header's table holds RGB
// triples. A direct-colour DIB may carry biClrUsed entries that no pixel
// uses; they are skipped. Uncompressed pixels take stride x height bytes;
// biSizeImage is not relied on for them. RLE data takes biSizeImage bytes
// (0 is refused) and decodes as rle_decode.h says, into an uncompressed
// bottom-up DIB of the same depth. A 16- or 32-bit DIB keeps its pixel
// values with the masks that say where their channels lie.
#pragma once

#include "gdi/dib.h"

#include <cstdint>
#include <optional>
#include <span>

namespace platform::gdi {

// A packed DIB, as a bitmap resource holds it: the info header, the masks of
// a 40-byte BI_BITFIELDS header, the colour table, then the pixels.
std::optional<Dib> ParsePackedDib(std::span<const std::uint8_t> bytes);

// A bitmap file: a 14-byte BITMAPFILEHEADER starting "BM", then a DIB whose
// pixels start bfOffBits bytes from the start of the file, anywhere after
// the header and its masks. The colour table is read from right after
// those, as the platform reads it: when the pixels start before the table
// given by the colour count ends, its last entries are the bytes found
// there, and entries past the file's end are black. bfSize and the
// reserved words are not relied on.
std::optional<Dib> ParseBitmapFile(std::span<const std::uint8_t> bytes);

}  // namespace platform::gdi
