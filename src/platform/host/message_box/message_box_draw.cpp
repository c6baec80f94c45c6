// DrawMessageBox: the box's parts laid out from the font's measures, then
// painted in order from the face up.
#include "host/message_box/message_box.h"

#include "host/message_box/message_box_canvas.h"
#include "host/message_box/message_box_font.h"
#include "host/message_box/message_box_icon.h"
#include "host/message_box/message_box_layout.h"
#include "host/message_box/message_box_text.h"

#include <algorithm>

namespace platform::message_box {
namespace {

// About the height of the core font the X box once used.
constexpr int kTextPixels = 13;
// No box shows more: lines are at least a pixel high, and a line of 4096
// characters is past any box's edge.
constexpr std::size_t kMostLines = kMaxBoxHeight;
constexpr std::size_t kMostCharsALine = 4096;

constexpr std::uint32_t kFace = kMessageBoxFace;
constexpr std::uint32_t kLight = 0xffffff;
constexpr std::uint32_t kShadow = 0x909090;
constexpr std::uint32_t kDark = 0x404040;
constexpr std::uint32_t kInk = 0x000000;
constexpr std::uint32_t kStrip = 0x2f4f7f;
constexpr std::uint32_t kStripInk = 0xffffff;

constexpr std::u32string_view kOk = U"OK";

void PaintButton(Canvas& canvas, const BoxRect& b, bool down, MessageBoxFont& font) {
  canvas.Fill(b, kFace);
  // The default button's dark frame, and a raised (or, held down, sunken)
  // edge inside it.
  canvas.Frame(b, kDark);
  const int l = b.x + 1, t = b.y + 1, r = b.x + b.width - 2, bottom = b.y + b.height - 2;
  canvas.Fill({l, t, r - l + 1, 1}, down ? kShadow : kLight);
  canvas.Fill({l, t, 1, bottom - t + 1}, down ? kShadow : kLight);
  canvas.Fill({l, bottom, r - l + 1, 1}, down ? kLight : kShadow);
  canvas.Fill({r, t, 1, bottom - t + 1}, down ? kLight : kShadow);
  // The focus mark, dotted: the button always has the keyboard.
  const BoxRect focus{b.x + 4, b.y + 4, b.width - 8, b.height - 8};
  for (int x = focus.x; x < focus.x + focus.width; x += 2) {
    canvas.Fill({x, focus.y, 1, 1}, kShadow);
    canvas.Fill({x, focus.y + focus.height - 1, 1, 1}, kShadow);
  }
  for (int y = focus.y; y < focus.y + focus.height; y += 2) {
    canvas.Fill({focus.x, y, 1, 1}, kShadow);
    canvas.Fill({focus.x + focus.width - 1, y, 1, 1}, kShadow);
  }
  const int shift = down ? 1 : 0;
  const LineMetrics metrics = font.Metrics();
  const BoxRect inside{b.x + 2, b.y + 2, b.width - 4, b.height - 4};
  font.Draw(canvas, kOk, b.x + (b.width - font.WidthOf(kOk, b.width)) / 2 + shift,
            b.y + (b.height + metrics.ascent - metrics.descent) / 2 + shift, kInk, inside);
}

// The limit a host gives, within the box's own.
int Limit(int given, int least, int most) { return given <= 0 ? most : std::clamp(given, least, most); }

}  // namespace

std::optional<MessageBoxPicture> DrawMessageBox(const char* text, const char* caption, UINT style, bool okPressed,
                                                int maxWidth, int maxHeight) {
  const std::unique_ptr<MessageBoxFont> font = MessageBoxFont::Find(kTextPixels);
  if (!font) return std::nullopt;
  const std::vector<std::u32string> lines = MessageBoxLines(text ? text : "", kMostLines, kMostCharsALine);
  const std::u32string title = DecodeUtf8(caption ? caption : "", kMostCharsALine);
  std::vector<int> widths;
  widths.reserve(lines.size());
  for (const std::u32string& line : lines) widths.push_back(font->WidthOf(line, kMaxBoxWidth));
  const bool withIcon = MessageBoxHasIcon(style);
  const MessageBoxLayout layout =
      LayOutMessageBox(widths, font->WidthOf(title, kMaxBoxWidth), font->WidthOf(kOk, kMaxBoxWidth), withIcon,
                       font->Metrics(), Limit(maxWidth, kMinBoxWidth, kMaxBoxWidth),
                       Limit(maxHeight, kMinBoxHeight, kMaxBoxHeight));

  Canvas canvas(layout.width, layout.height, kFace);
  canvas.Fill(layout.strip, kStrip);
  // A caption wider than the box is cut before the strip's right padding.
  const BoxRect captionClip{layout.captionX, layout.strip.y, layout.width - 2 * layout.captionX, layout.strip.height};
  font->Draw(canvas, title, layout.captionX, layout.captionBaseline, kStripInk, captionClip.Within(layout.strip));
  canvas.Frame(canvas.Bounds(), kDark);
  if (withIcon) PaintMessageBoxIcon(canvas, layout.icon, style, *font);
  for (int i = 0; i < layout.shownLines; ++i)
    font->Draw(canvas, lines[static_cast<std::size_t>(i)], layout.textX, layout.firstBaseline + i * layout.lineHeight,
               kInk, layout.textArea);
  PaintButton(canvas, layout.button, okPressed, *font);

  MessageBoxPicture picture;
  picture.width = layout.width;
  picture.height = layout.height;
  picture.pixels = canvas.TakePixels();
  const BoxRect& b = layout.button;
  picture.okButton = RECT{b.x, b.y, b.x + b.width, b.y + b.height};
  return picture;
}

}  // namespace platform::message_box
