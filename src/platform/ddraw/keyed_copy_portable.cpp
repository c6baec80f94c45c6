// Keyed copies without SIMD instructions: the one-pixel reference and a
// variant that compares eight pixels per step inside a 64-bit integer.
#include <cstring>

#include "ddraw/pixel_rows.h"

namespace platform::ddraw {
namespace {

constexpr std::uint64_t kLowSevenBits = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;

std::uint64_t Load8(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void Store8(std::uint8_t* p, std::uint64_t v) { std::memcpy(p, &v, sizeof v); }

// 0xFF in each byte where source equals the key, 0x00 elsewhere. Exact for
// every byte (no borrow runs from one byte into the next).
std::uint64_t KeyMask(std::uint64_t source, std::uint64_t keys) {
  const std::uint64_t x = source ^ keys;
  const std::uint64_t zeroHigh = ~(((x & kLowSevenBits) + kLowSevenBits) | x | kLowSevenBits);
  return (zeroHigh >> 7) * 0xFF;
}

std::uint64_t KeyedBlend8(const std::uint8_t* dst, const std::uint8_t* src, std::uint64_t keys) {
  const std::uint64_t s = Load8(src);
  const std::uint64_t keep = KeyMask(s, keys);
  return (Load8(dst) & keep) | (s & ~keep);
}

void KeyedRowReference(std::uint8_t* dst, const std::uint8_t* src, int width, std::uint8_t key) {
  for (int i = 0; i < width; ++i)
    if (src[i] != key) dst[i] = src[i];
}

}  // namespace

void CopyRowsKeyedReference(std::uint8_t* dst, std::ptrdiff_t dstPitch, const std::uint8_t* src,
                            std::ptrdiff_t srcPitch, int width, int height, std::uint8_t key) {
  for (int row = 0; row < height; ++row, dst += dstPitch, src += srcPitch) KeyedRowReference(dst, src, width, key);
}

void CopyRowsKeyedPortable(std::uint8_t* dst, std::ptrdiff_t dstPitch, const std::uint8_t* src, std::ptrdiff_t srcPitch,
                           int width, int height, std::uint8_t key) {
  if (width <= 0 || height <= 0) return;
  if (width < 8) {
    CopyRowsKeyedReference(dst, dstPitch, src, srcPitch, width, height, key);
    return;
  }
  const std::uint64_t keys = kEveryByte * key;
  const int tail = width - 8;
  for (int row = 0; row < height; ++row, dst += dstPitch, src += srcPitch) {
    // The row's last 8 pixels are blended before the row is written and
    // stored after it: where they overlap the last full step both give the
    // same pixels, and nothing reads memory the row has just written.
    const std::uint64_t last = KeyedBlend8(dst + tail, src + tail, keys);
    int i = 0;
    for (; i + 8 <= width; i += 8) Store8(dst + i, KeyedBlend8(dst + i, src + i, keys));
    if (i < width) Store8(dst + tail, last);
  }
}

}  // namespace platform::ddraw
