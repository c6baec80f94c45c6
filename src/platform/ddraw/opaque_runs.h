// A surface's rows as the runs of pixels that are not its colour key, so
// that a keyed copy from a picture that stays as it is (a sprite sheet)
// copies only those runs, with no look at the key and no read of the
// destination. The surface makes them when it is copied from with its key
// again and again, and drops them whenever it changes (surface.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::ddraw {

class OpaqueRuns {
 public:
  // The runs of width x height pixels (rows pitch bytes apart) that are not
  // key.
  OpaqueRuns(const std::uint8_t* pixels, std::ptrdiff_t pitch, int width, int height, std::uint8_t key);

  std::uint8_t Key() const { return key_; }

  // As CopyRowsKeyed (pixel_rows.h) from the pixels the runs were made of
  // (as they still are; rows srcPitch bytes apart), the rectangle of width x
  // height at (left, top), which lies inside them.
  void CopyKeyed(std::uint8_t* dst, std::ptrdiff_t dstPitch, const std::uint8_t* pixels, std::ptrdiff_t srcPitch,
                 int left, int top, int width, int height) const;

 private:
  struct Run {
    std::int32_t begin;
    std::int32_t end;  // exclusive
  };
  std::uint8_t key_;
  std::vector<std::size_t> rowRuns_;  // row y's runs are runs_[rowRuns_[y] .. rowRuns_[y + 1])
  std::vector<Run> runs_;
};

}  // namespace platform::ddraw
