/*
 * Paints a message box's round icon straight into its canvas: a coloured disc first, then the
 * white mark over it. The style is reduced to a Mark by one mapping, which answers both whether
 * there is an icon and which to paint, so the two can't disagree. Shapes are yes-or-no tests on
 * points that FillShape turns into blended coverage; the question mark alone is drawn by the font.
 */
#include "host/message_box/message_box_icon.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace platform::message_box {
namespace {

enum class Mark { Absent, Info, Warning, Error, Question };

Mark MarkFor(UINT style) {
  // The mask drops the style's other bits, such as the buttons; an icon value not listed here
  // counts as no icon.
  switch (style & MB_ICONMASK) {
    case MB_ICONHAND: return Mark::Error;
    case MB_ICONEXCLAMATION: return Mark::Warning;
    case MB_ICONASTERISK: return Mark::Info;
    case MB_ICONQUESTION: return Mark::Question;
    default: return Mark::Absent;
  }
}

std::uint32_t FillOf(Mark mark) {
  switch (mark) {
    case Mark::Error: return 0xc62828;
    case Mark::Warning: return 0xe0a000;
    default: return 0x1f5fbf;
  }
}

constexpr std::uint32_t kMarkInk = 0xffffff;

// The shape's share of each pixel of area, from 4 x 4 samples a pixel.
void FillShape(Canvas& canvas, const BoxRect& area, std::uint32_t rgb, const std::function<bool(double, double)>& inside) {
  const BoxRect clip = area.Within(canvas.Bounds());
  for (int y = clip.y; y < clip.y + clip.height; ++y)
    for (int x = clip.x; x < clip.x + clip.width; ++x) {
      // Samples lie at 1/8, 3/8, 5/8 and 7/8 of the pixel each way. All 16 hits give 255, 8 give
      // 127.
      unsigned hits = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
          if (inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4)) ++hits;
      canvas.Blend(x, y, rgb, hits * 255 / 16, clip);
    }
}

// Within half the width of the segment from (ax, ay) to (bx, by).
bool NearSegment(double x, double y, double ax, double ay, double bx, double by, double width) {
  const double dx = bx - ax, dy = by - ay;
  // The clamp holds the nearest point between the ends, which rounds them off. The ends must
  // differ, or this divides zero by zero.
  const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  const double ex = x - (ax + t * dx), ey = y - (ay + t * dy);
  return ex * ex + ey * ey <= width * width / 4;
}

}  // namespace

bool MessageBoxHasIcon(UINT style) { return MarkFor(style) != Mark::Absent; }

void PaintMessageBoxIcon(Canvas& canvas, const BoxRect& area, UINT style, MessageBoxFont& font) {
  const Mark mark = MarkFor(style);
  if (mark == Mark::Absent || area.width <= 0) return;
  const double size = area.width;
  const double cx = area.x + size / 2, cy = area.y + size / 2;
  FillShape(canvas, area, FillOf(mark), [&](double x, double y) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= size * size / 4;
  });
  // Strokes scale with the icon but stay at least 2 pixels: 32 wide gives 3.2.
  const double unit = std::max(2.0, size / 10);
  const auto bar = [&](double top, double height) {
    FillShape(canvas, area, kMarkInk, [=](double x, double y) {
      return std::abs(x - cx) <= unit / 2 + 0.5 && y >= area.y + top && y < area.y + top + height;
    });
  };
  switch (mark) {
    case Mark::Error: {
      const double near = 3 * unit, far = size - 3 * unit;
      FillShape(canvas, area, kMarkInk, [&](double x, double y) {
        return NearSegment(x, y, area.x + near, area.y + near, area.x + far, area.y + far, unit) ||
               NearSegment(x, y, area.x + far, area.y + near, area.x + near, area.y + far, unit);
      });
      break;
    }
    case Mark::Warning:
      // At 32 pixels the stem runs from 6.4 to 19.2 and the dot from 22.4 to 26.6, measured from
      // the top.
      bar(2 * unit, size - 6 * unit);
      bar(size - 3 * unit, unit + 1);
      break;
    case Mark::Question: {
      const std::u32string_view mark = U"?";
      // Half of ascent less descent puts the line's middle, not its baseline, at the centre: 12
      // and 3 lower the baseline by 4.
      const LineMetrics metrics = font.Metrics();
      font.Draw(canvas, mark, static_cast<int>(cx) - font.WidthOf(mark, area.width) / 2,
                static_cast<int>(cy) + (metrics.ascent - metrics.descent) / 2, kMarkInk, area);
      break;
    }
    default:
      bar(2 * unit, unit + 1);
      bar(4 * unit, size - 6 * unit);
      break;
  }
}

}  // namespace platform::message_box
