/*
 * Checks the scaler that turns a frame of palette indices into window pixels. A scaler is first
 * fitted to a frame and window size, then asked for the whole window or a part of it, and the
 * result is compared with slower calculations written here. One of these works with real-number
 * areas and allows a small error; the other repeats the integer rounding and must agree exactly.
 * Further tests check that parts agree with the whole and that a change in the frame stays within
 * the reported area. The scaling checks run inside ForEachVectorWidth, with the scalers built in
 * its callback.
 */
#include "host/picture/sharp_scaler.h"

#include "each_vector_width.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace platform::desktop {
namespace {

// A small frame of random indices and a palette of distinct colours (red,
// green and blue in the low three bytes).
struct Frame {
  int width;
  int height;
  // Five indices more than the width, so code that steps rows by the width instead of the pitch
  // reads the wrong pixels.
  int pitch;
  std::vector<std::uint8_t> indices;
  std::array<std::uint32_t, 256> colours{};

  // The members are initialised in the order they are declared, so pitch must stay above indices,
  // whose size is computed from it. The padding gets random indices too. A fixed seed makes the
  // contents repeatable.
  Frame(int w, int h, unsigned seed) : width(w), height(h), pitch(w + 5), indices(static_cast<std::size_t>(pitch * h)) {
    std::mt19937 random(seed);
    for (auto& index : indices) index = static_cast<std::uint8_t>(random());
    for (auto& colour : colours) colour = random() & 0x00FFFFFFu;
  }
  std::uint32_t At(int x, int y) const { return colours[indices[static_cast<std::size_t>(y * pitch + x)]]; }
};

// Scales the full window rectangle into a tightly packed buffer; the last argument of Scale is the
// row pitch in bytes, hence the 4. The filler has a nonzero top byte, which the palette's colours
// lack, so a pixel left unwritten cannot pass for a colour.
std::vector<std::uint32_t> ScaleWhole(SharpScaler& scaler, const Frame& frame, int outW, int outH) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(outW * outH), 0xDEADBEEFu);
  scaler.Scale(frame.indices.data(), frame.pitch, frame.colours.data(), {0, 0, outW, outH}, out.data(), outW * 4);
  return out;
}

// Each frame pixel's share in a window pixel along one axis: the area of
// the whole-number enlargement it covers, reduced to the window's size.
std::vector<double> Shares(int frameSize, int outSize, int o) {
  // The enlargement factor, rounded up: for 8 pixels on 18 it is (18 + 7) / 8 = 3. Window pixel 2
  // then covers 2.67 to 4 of the 24 enlarged pixels. Frame pixel 0 ends at 3 and gets a quarter of
  // it, frame pixel 1 gets the other three quarters.
  const int k = (outSize + frameSize - 1) / frameSize;
  const double start = double(o) * frameSize * k / outSize;
  const double end = double(o + 1) * frameSize * k / outSize;
  std::vector<double> shares(static_cast<std::size_t>(frameSize));
  for (int p = 0; p < frameSize; ++p) {
    // Negative when the two spans do not meet; the next line turns that into a share of 0.
    const double overlap = std::min(end, double(p + 1) * k) - std::max(start, double(p) * k);
    shares[static_cast<std::size_t>(p)] = std::max(0.0, overlap) / (end - start);
  }
  return shares;
}

TEST(SharpScaler, EnlargementsMatchTheAreaReductionOfTheWholeNumberEnlargement) {
  simd::ForEachVectorWidth([] {
    struct Case {
      const char* label;
      int frameW, frameH, outW, outH;
    } const cases[] = {
        {"the same size", 8, 6, 8, 6},
        {"an exact multiple", 8, 6, 24, 18},
        {"2.25 times, as 640x480 on 1440x1080", 8, 6, 18, 13},
        {"4.5 times, as on 2880x2160", 8, 6, 36, 27},
        {"just above the frame", 8, 6, 9, 7},
        {"uneven sides", 7, 5, 20, 11},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label);
      const Frame frame(c.frameW, c.frameH, 7);
      SharpScaler scaler;
      scaler.Fit(c.frameW, c.frameH, c.outW, c.outH);
      const auto out = ScaleWhole(scaler, frame, c.outW, c.outH);
      int worst = 0;
      for (int y = 0; y < c.outH; ++y) {
        const auto rowShares = Shares(c.frameH, c.outH, y);
        for (int x = 0; x < c.outW; ++x) {
          const auto columnShares = Shares(c.frameW, c.outW, x);
          for (int channel = 0; channel < 3; ++channel) {
            double expected = 0;
            // The share of a frame pixel in two dimensions is the product of its row and column
            // shares, so the sum over the frame is the area average.
            for (int py = 0; py < c.frameH; ++py)
              for (int px = 0; px < c.frameW; ++px)
                expected += rowShares[py] * columnShares[px] * double(frame.At(px, py) >> (8 * channel) & 0xFF);
            const int got = int(out[static_cast<std::size_t>(y * c.outW + x)] >> (8 * channel) & 0xFF);
            // The worst error is collected over the window and checked once after the loops, which
            // reports one figure for each case instead of a failure for each pixel.
            worst = std::max(worst, std::abs(got - int(std::lround(expected))));
          }
          ASSERT_EQ(out[static_cast<std::size_t>(y * c.outW + x)] >> 24, 0u) << "the fourth byte stays 0";
        }
      }
      EXPECT_LE(worst, 2) << "shares are kept in 1/256";
    }
  });
}

TEST(SharpScaler, WholeNumberEnlargementsAndUnmixedPixelsAreExactColours) {
  simd::ForEachVectorWidth([] {
    const Frame frame(8, 6, 3);
    SharpScaler multiple;
    // Exactly four times on both axes, so no window pixel straddles two frame pixels and each must
    // be a plain palette colour.
    multiple.Fit(8, 6, 32, 24);
    const auto squares = ScaleWhole(multiple, frame, 32, 24);
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x) ASSERT_EQ(squares[static_cast<std::size_t>(y * 32 + x)], frame.At(x / 4, y / 4));

    SharpScaler unmixed;
    unmixed.Fit(8, 6, 19, 13, /*mix=*/false);
    const auto nearest = ScaleWhole(unmixed, frame, 19, 13);
    // Without mixing, a window pixel takes the frame pixel under its centre. Both sides are
    // doubled to avoid halves: for x = 2 that is 5 * 8 / 38 = 1, and for the last, x = 18, it is
    // 37 * 8 / 38 = 7.
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < 19; ++x)
        ASSERT_EQ(nearest[static_cast<std::size_t>(y * 19 + x)], frame.At((2 * x + 1) * 8 / 38, (2 * y + 1) * 6 / 26));
  });
}

TEST(SharpScaler, APartOfTheRectangleIsThatPartOfTheWhole) {
  simd::ForEachVectorWidth([] {
    // Each way of scaling, with the part away from the first row and column.
    struct Case {
      const char* label;
      int outW, outH;
      FrameRect area;
    } const cases[] = {
        {"mixed across and down", 37, 28, {5, 3, 19, 17}},
        {"the frame's own size", 16, 12, {5, 3, 7, 6}},
        {"the frame's own size, the last pixels", 16, 12, {15, 11, 1, 1}},
        {"an exact multiple", 48, 36, {7, 4, 20, 9}},
        {"smaller than the frame", 10, 7, {3, 2, 5, 4}},
    };
    const Frame frame(16, 12, 11);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label);
      SharpScaler scaler;
      scaler.Fit(16, 12, c.outW, c.outH);
      const auto whole = ScaleWhole(scaler, frame, c.outW, c.outH);
      const FrameRect& area = c.area;
      std::vector<std::uint32_t> part(static_cast<std::size_t>(area.width * area.height));
      // The area is given in window coordinates, but its first pixel is written at the start of
      // the output, with a pitch of the area's own width.
      scaler.Scale(frame.indices.data(), frame.pitch, frame.colours.data(), area, part.data(), area.width * 4);
      for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
          ASSERT_EQ(part[static_cast<std::size_t>(y * area.width + x)],
                    whole[static_cast<std::size_t>((area.y + y) * c.outW + area.x + x)])
              << "pixel " << area.x + x << "," << area.y + y;
    }
  });
}

// Changing frame pixels in a part changes window pixels only inside the
// part's reach: so sending the reach of every changed part is enough.
TEST(SharpScaler, ChangesStayInsideTheReachOfTheirPart) {
  simd::ForEachVectorWidth([] {
    struct Case {
      const char* label;
      int outW, outH;
      FrameRect part;
    } const cases[] = {
        {"2.25 times, a middle part", 36, 27, {5, 3, 4, 2}},
        {"2.25 times, a corner", 36, 27, {0, 0, 1, 1}},
        {"2.25 times, the far corner", 36, 27, {15, 11, 1, 1}},
        {"an exact multiple", 48, 36, {7, 4, 3, 3}},
        {"a window smaller than the frame", 10, 7, {6, 5, 2, 1}},
        {"much smaller", 3, 2, {9, 2, 1, 1}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label);
      Frame before(16, 12, 5);
      SharpScaler scaler;
      scaler.Fit(16, 12, c.outW, c.outH);
      const auto old = ScaleWhole(scaler, before, c.outW, c.outH);
      Frame after = before;
      for (int y = c.part.y; y < c.part.y + c.part.height; ++y)
        for (int x = c.part.x; x < c.part.x + c.part.width; ++x)
          after.indices[static_cast<std::size_t>(y * after.pitch + x)] ^= 0x5A;
      const auto now = ScaleWhole(scaler, after, c.outW, c.outH);
      const FrameRect reach = scaler.AreaShowing(c.part);
      bool anyChanged = false;
      for (int y = 0; y < c.outH; ++y)
        for (int x = 0; x < c.outW; ++x) {
          const bool changed = old[static_cast<std::size_t>(y * c.outW + x)] != now[static_cast<std::size_t>(y * c.outW + x)];
          anyChanged = anyChanged || changed;
          // The reach is half open: its right and bottom edges are already outside.
          const bool inside = x >= reach.x && x < reach.x + reach.width && y >= reach.y && y < reach.y + reach.height;
          ASSERT_TRUE(!changed || inside) << "window pixel " << x << "," << y << " changed outside the reach";
        }
      // A reduction may pass over frame pixels altogether. At 3 pixels for 16, ReferenceTap reads
      // only columns 2, 3, 7, 8, 12 and 13, so a change in column 9 shows nowhere; there, only the
      // absence of changes outside the reach is demanded.
      if (c.outW >= 16) {
        EXPECT_TRUE(anyChanged) << "an enlargement shows every change";
      }
    }
  });
}

// The enlargement worked out pixel by pixel in the plainest way: along each
// axis the frame pixel a window pixel starts in and the share of the next
// one in it, from the area it covers; across first, then down.
struct AxisTap {
  int pixel;
  // The weight of the following frame pixel in 1/256, the rest belonging to pixel. At 0 the
  // following one is not read, which matters at the frame's last row and column.
  unsigned next;
};

// Works in integers throughout, as the comparison is exact and the fractions must be rounded at
// the same points as in the scaler. An enlargement goes by covered area, a reduction by the two
// frame pixels around the window pixel's centre.
AxisTap ReferenceTap(int frameSize, int outSize, int o, bool mix) {
  if (!mix) return {static_cast<int>((2 * o + 1) * std::int64_t{frameSize} / (2 * outSize)), 0};
  if (outSize >= frameSize) {
    const std::int64_t k = (outSize + frameSize - 1) / frameSize;
    const std::int64_t enlarged = frameSize * k;
    // Positions are multiplied by outSize, so that edges of frame and window pixels are both whole
    // numbers. For 8 on 18 at o = 2: enlarged is 24, start 48, pixel 48 / 54 = 0, edge 54 and end
    // 72. The next pixel's weight is (18 * 256 + 12) / 24 = 192, three quarters.
    const std::int64_t start = o * enlarged;
    const std::int64_t pixel = start / (k * outSize);
    const std::int64_t edge = (pixel + 1) * k * outSize;
    const std::int64_t end = start + enlarged;
    const bool straddles = end > edge && pixel + 1 < frameSize;
    return {static_cast<int>(pixel),
            straddles ? static_cast<unsigned>(((end - edge) * 256 + enlarged / 2) / enlarged) : 0u};
  }
  // The centre in 1/256 of a frame pixel, less half a pixel so that a whole number means a frame
  // pixel's own centre. For 20 on 13 at o = 0 it is 5120 / 26 - 128 = 68: pixel 0 with 68/256 of
  // pixel 1.
  const std::int64_t centre = ((2 * o + 1) * std::int64_t{frameSize} * 256) / (2 * outSize) - 128;
  const std::int64_t clamped = std::clamp<std::int64_t>(centre, 0, std::int64_t{frameSize - 1} * 256);
  const int pixel = static_cast<int>(clamped / 256);
  return {pixel, pixel + 1 < frameSize ? static_cast<unsigned>(clamped % 256) : 0u};
}

// Mixes each byte separately and cuts the fraction off: 200 and 100 with a share of 64 give (200 *
// 192 + 100 * 64) >> 8 = 175. The weights add up to 256, so the result cannot overflow its byte.
std::uint32_t ReferenceMix(std::uint32_t a, std::uint32_t b, unsigned share) {
  std::uint32_t mixed = 0;
  for (int byte = 0; byte < 4; ++byte) {
    const std::uint32_t x = a >> (8 * byte) & 0xFF, y = b >> (8 * byte) & 0xFF;
    mixed |= ((x * (256 - share) + y * share) >> 8) << (8 * byte);
  }
  return mixed;
}

// Each of the two mixes drops a fraction, so mixing down before across could give a different last
// bit. The order here is therefore part of what the scaler must match. The lower row is worked out
// only when it has a share.
std::uint32_t ReferencePixel(const Frame& frame, int outW, int outH, int x, int y, bool mix) {
  const AxisTap across = ReferenceTap(frame.width, outW, x, mix);
  const AxisTap down = ReferenceTap(frame.height, outH, y, mix);
  auto inRow = [&](int row) {
    const std::uint32_t here = frame.At(across.pixel, row);
    return across.next == 0 ? here : ReferenceMix(here, frame.At(across.pixel + 1, row), across.next);
  };
  const std::uint32_t upper = inRow(down.pixel);
  return down.next == 0 ? upper : ReferenceMix(upper, inRow(down.pixel + 1), down.next);
}

// Every ratio the fast kernels see (whole numbers, the periodic smooth
// ones, odd ones with a ragged last period, reductions, unmixed), and parts
// of the rectangle at its edges and in its middle, of every small width:
// the same pixels as the plain reference, exactly.
TEST(SharpScaler, EveryPartMatchesThePlainReferenceExactly) {
  simd::ForEachVectorWidth([] {
    struct Case {
      const char* label;
      int frameW, frameH, outW, outH;
      bool mix;
    } const cases[] = {
        {"the same size", 20, 15, 20, 15, true},
        {"twice", 20, 15, 40, 30, true},
        {"three times", 20, 15, 60, 45, true},
        {"seven times", 9, 5, 63, 35, true},
        {"1.6 times (1024 x 768)", 20, 15, 32, 24, true},
        {"2.25 times (1440 x 1080)", 20, 15, 45, 34, true},
        {"4.5 times (2880 x 2160)", 20, 15, 90, 68, true},
        {"2.2 and a ragged period", 37, 23, 83, 52, true},
        {"just over once", 21, 13, 23, 14, true},
        {"just under twice", 21, 13, 41, 25, true},
        {"odd and tall", 19, 7, 101, 33, true},
        {"smaller than the frame", 20, 15, 13, 9, true},
        {"unmixed, enlarged", 20, 15, 45, 34, false},
        {"unmixed, smaller", 20, 15, 13, 9, false},
        {"640 x 480 on 1920 x 1080", 640, 480, 1440, 1080, true},
        {"640 x 480 on 3840 x 2160", 640, 480, 2880, 2160, true},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label);
      const Frame frame(c.frameW, c.frameH, static_cast<unsigned>(c.outW * 31 + c.outH));
      SharpScaler scaler;
      scaler.Fit(c.frameW, c.frameH, c.outW, c.outH, c.mix);
      std::vector<FrameRect> areas = {{0, 0, c.outW, c.outH}, {c.outW - 1, c.outH - 1, 1, 1}, {0, 0, 1, 1}};
      // Narrow strips at the left edge, at the right edge and just past the middle, so that runs
      // of 1 to 9 pixels start at different places in the scaling pattern.
      for (int width = 1; width <= 9; ++width) {
        areas.push_back({0, c.outH / 3, std::min(width, c.outW), std::min(3, c.outH)});
        areas.push_back({std::max(0, c.outW - width), 0, std::min(width, c.outW), c.outH});
        areas.push_back({std::min(c.outW - 1, c.outW / 2 + width), c.outH / 2, std::min(width, c.outW - (c.outW / 2 + width)), 2});
      }
      for (const FrameRect& area : areas) {
        // The strips past the middle can fall outside a small window: with 13 columns and width 9
        // the computed width is 13 - 15 = -2. Such areas are skipped, as they are no valid
        // request.
        if (area.width <= 0 || area.height <= 0 || area.x + area.width > c.outW || area.y + area.height > c.outH) continue;
        SCOPED_TRACE("area at " + std::to_string(area.x) + "," + std::to_string(area.y) + " of " +
                     std::to_string(area.width) + " x " + std::to_string(area.height));
        // Rows wider than the area, marked, to see that nothing is written past it.
        const int pitchPixels = area.width + 3;
        std::vector<std::uint32_t> out(static_cast<std::size_t>(pitchPixels * area.height), 0xDEADBEEFu);
        scaler.Scale(frame.indices.data(), frame.pitch, frame.colours.data(), area, out.data(), pitchPixels * 4);
        for (int y = 0; y < area.height; ++y) {
          for (int x = 0; x < area.width; ++x)
            ASSERT_EQ(out[static_cast<std::size_t>(y * pitchPixels + x)],
                      ReferencePixel(frame, c.outW, c.outH, area.x + x, area.y + y, c.mix))
                << "window pixel " << area.x + x << "," << area.y + y;
          for (int x = area.width; x < pitchPixels; ++x)
            ASSERT_EQ(out[static_cast<std::size_t>(y * pitchPixels + x)], 0xDEADBEEFu) << "written past the area";
        }
      }
    }
  });
}

}  // namespace
}  // namespace platform::desktop
