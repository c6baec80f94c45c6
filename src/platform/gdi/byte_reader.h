// Little-endian reads from bytes that come from outside the program, each
// of which fails instead of leaving the bytes given. Every offset and count
// is 64 bits wide, so no sum of header fields can wrap.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace platform::gdi {

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint64_t size() const { return bytes_.size(); }
  bool Holds(std::uint64_t offset, std::uint64_t count) const {
    return offset <= bytes_.size() && count <= bytes_.size() - offset;
  }
  std::optional<std::uint8_t> U8(std::uint64_t offset) const {
    if (!Holds(offset, 1)) return std::nullopt;
    return bytes_[offset];
  }
  std::optional<std::uint16_t> U16(std::uint64_t offset) const {
    if (!Holds(offset, 2)) return std::nullopt;
    const std::uint8_t* p = bytes_.data() + offset;
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
  }
  std::optional<std::uint32_t> U32(std::uint64_t offset) const {
    if (!Holds(offset, 4)) return std::nullopt;
    const std::uint8_t* p = bytes_.data() + offset;
    return p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
  }
  // The byte at the offset, or 0 past the end: what a mapped file shows
  // beyond its last byte.
  std::uint8_t ByteOrZero(std::uint64_t offset) const { return offset < bytes_.size() ? bytes_[offset] : 0; }
  // count bytes from the offset; the range must have been checked with Holds.
  std::span<const std::uint8_t> Span(std::uint64_t offset, std::uint64_t count) const {
    return bytes_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace platform::gdi
