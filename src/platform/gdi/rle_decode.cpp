/*
 * Replays run-length codes onto a bitmap through a cursor that holds the write position and drops
 * pixels off the picture. The decoder only has to keep its read offset within the data.
 */
#include "gdi/rle_decode.h"

namespace platform::gdi {
namespace {

// Where the next pixel goes, rows counted from the bottom as they are
// stored; a point off the picture takes nothing.
class Cursor {
 public:
  explicit Cursor(Dib& dib) : dib_(dib) {}

  void Put(std::uint32_t index) {
    if (x_ < dib_.width && row_ < dib_.height) {
      // Stored rows count upwards, WriteDibPixel's downwards: at height 10, row 0 is y = 9.
      WriteDibPixel(dib_, static_cast<int>(x_), static_cast<int>(dib_.height - 1 - row_), index);
    }
    // Advances even for a dropped pixel, so the rest of an overlong run is dropped too.
    ++x_;
  }
  void NextLine() {
    x_ = 0;
    ++row_;
  }
  void Move(std::uint8_t right, std::uint8_t up) {
    x_ += right;
    row_ += up;
  }
  // Nothing more can land once the rows are used up.
  bool Done() const { return row_ >= dib_.height; }

 private:
  Dib& dib_;
  std::int64_t x_ = 0;
  std::int64_t row_ = 0;
};

constexpr std::uint8_t kEscape = 0;
constexpr std::uint8_t kEndOfLine = 0;
constexpr std::uint8_t kEndOfBitmap = 1;
constexpr std::uint8_t kDelta = 2;

}  // namespace

void DecodeRle(std::span<const std::uint8_t> data, Dib& dib) {
  const bool nibbles = dib.bitCount == 4;
  Cursor cursor(dib);
  std::size_t at = 0;
  // The offset never exceeds the size here, so the unsigned subtraction cannot wrap.
  while (!cursor.Done() && data.size() - at >= 2) {
    const std::uint8_t count = data[at];
    const std::uint8_t code = data[at + 1];
    at += 2;
    if (count != kEscape) {
      // For 4 bits, count 5 with code 0x3A writes 3, A, 3, A, 3.
      for (unsigned i = 0; i < count; ++i) cursor.Put(nibbles ? (i % 2 ? code & 0xFu : code >> 4) : code);
      continue;
    }
    if (code == kEndOfLine) {
      cursor.NextLine();
    } else if (code == kEndOfBitmap) {
      return;
    } else if (code == kDelta) {
      if (data.size() - at < 2) return;
      cursor.Move(data[at], data[at + 1]);
      at += 2;
    } else {
      // Five 4-bit pixels take 3 bytes, and the offset then moves on by 4.
      const std::size_t bytes = nibbles ? (code + 1u) / 2 : code;
      if (data.size() - at < bytes) return;
      for (unsigned i = 0; i < code; ++i) {
        const std::uint8_t byte = data[at + (nibbles ? i / 2 : i)];
        cursor.Put(nibbles ? (i % 2 ? byte & 0xFu : byte >> 4) : byte);
      }
      at += bytes + bytes % 2;
      // The padding byte may be absent at the end of the data; the run is already drawn by then.
      if (at > data.size()) return;
    }
  }
}

}  // namespace platform::gdi
