// A stand-in for the system's sprite sheet: the same format (684 x 476,
// 8 bits, a 256-entry table with black at 0 only and white at 255, the two
// entries a palette made without DDPCAPS_ALLOW256 keeps for itself), with pixels that differ
// almost everywhere so a copy from the wrong place cannot go unnoticed, and a
// sprinkling of index-0 pixels to show the colour key at work.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace saver_test {

constexpr int kSheetWidth = 684;
constexpr int kSheetHeight = 476;

// The picture's index at (x, y), rows counted from the top.
inline std::uint8_t TestSheetIndex(int x, int y) {
  const std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u;
  const std::uint32_t mixed = (h ^ (h >> 13)) * 0x5bd1e995u;
  const std::uint8_t value = static_cast<std::uint8_t>(mixed >> 24);
  return (mixed & 0x1F) == 0 ? 0 : (value == 0 ? 1 : value);  // about one pixel in 32 is keyed
}

// Entry i's colour: distinct for every i, black only at 0, white at 255.
inline void TestSheetColour(int i, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) {
  red = static_cast<std::uint8_t>(i);
  green = static_cast<std::uint8_t>(255 - i);
  blue = static_cast<std::uint8_t>((i * 37) & 0xFF);
  if (i == 0) red = green = blue = 0;
  if (i == 255) red = green = blue = 255;
}

// The resource form: info header, colour table, bottom-up rows.
inline std::vector<std::uint8_t> TestSheetResource() {
  std::vector<std::uint8_t> bytes(40 + 1024 + kSheetWidth * kSheetHeight);
  auto put32 = [&bytes](std::size_t at, std::uint32_t v) { std::memcpy(&bytes[at], &v, 4); };
  auto put16 = [&bytes](std::size_t at, std::uint16_t v) { std::memcpy(&bytes[at], &v, 2); };
  put32(0, 40);
  put32(4, kSheetWidth);
  put32(8, kSheetHeight);
  put16(12, 1);
  put16(14, 8);
  put32(16, 0);
  put32(20, kSheetWidth * kSheetHeight);
  put32(24, 3779);
  put32(28, 3779);
  for (int i = 0; i < 256; ++i) {
    std::uint8_t r, g, b;
    TestSheetColour(i, r, g, b);
    bytes[40 + 4 * i] = b;
    bytes[40 + 4 * i + 1] = g;
    bytes[40 + 4 * i + 2] = r;
  }
  for (int y = 0; y < kSheetHeight; ++y)
    for (int x = 0; x < kSheetWidth; ++x)
      bytes[40 + 1024 + static_cast<std::size_t>(kSheetHeight - 1 - y) * kSheetWidth + x] = TestSheetIndex(x, y);
  return bytes;
}

}  // namespace saver_test
