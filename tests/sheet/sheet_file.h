#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Read access to a bitmap file of the sheet's layout, for the tests.

namespace sheet_test {

inline std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline std::uint32_t Little(const std::vector<std::uint8_t>& bytes, std::size_t at, int size) {
  std::uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = (v << 8) | bytes.at(at + static_cast<std::size_t>(i));
  return v;
}

struct TableColour {
  std::uint8_t r, g, b;
  friend bool operator==(const TableColour&, const TableColour&) = default;
};

// The sheet as stored: 14 + 40 header bytes, 256 RGBQUADs, then 8-bit rows
// of `width` bytes from the bottom row up.
struct StoredSheet {
  static constexpr int kWidth = 684;
  static constexpr int kHeight = 476;
  static constexpr std::size_t kPixelOffset = 14 + 40 + 1024;

  std::vector<std::uint8_t> bytes;

  bool Complete() const {
    return bytes.size() == kPixelOffset + static_cast<std::size_t>(kWidth) * kHeight;
  }
  TableColour Colour(int index) const {
    const std::size_t at = 54 + 4 * static_cast<std::size_t>(index);
    return {bytes.at(at + 2), bytes.at(at + 1), bytes.at(at)};
  }
  // x from the left, y from the top of the picture.
  std::uint8_t Pixel(int x, int y) const {
    return bytes.at(kPixelOffset + static_cast<std::size_t>(kHeight - 1 - y) * kWidth + x);
  }
};

inline StoredSheet CommittedSheet() { return {ReadFileBytes(QUORVALIN_COMMITTED_SHEET)}; }

}  // namespace sheet_test
