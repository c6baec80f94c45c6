/*
 * Paints the message box with core Xlib requests through one graphics context. The constructor
 * picks the pixels, Attach makes the context once the window exists, and Paint fills the face and
 * then draws the icon, the lines and the button over it, in that order. PaintIcon and PaintButton
 * share the context, so they set the foregrounds they need and put a changed line style back to
 * thin and solid. The destructor frees the context and the colours, so the display must still be
 * open then.
 */
#include "host/x11/x11_message_box_paint.h"

#include <algorithm>
#include <cstring>

namespace platform::x11 {
namespace {

enum class Mark { Absent, Info, Warning, Error, Question };

Mark MarkFor(UINT style) {
  // The mask strips the button and modality bits, so the icon values compare exactly; an icon
  // value not listed here counts as no icon.
  switch (style & MB_ICONMASK) {
    case MB_ICONHAND: return Mark::Error;
    case MB_ICONEXCLAMATION: return Mark::Warning;
    case MB_ICONASTERISK: return Mark::Info;
    case MB_ICONQUESTION: return Mark::Question;
    default: return Mark::Absent;
  }
}

unsigned IconRgb(Mark mark) {
  switch (mark) {
    case Mark::Error: return 0xc62828;
    case Mark::Warning: return 0xe0a000;
    default: return 0x1f5fbf;
  }
}

}  // namespace

bool MessageBoxHasIcon(UINT style) { return MarkFor(style) != Mark::Absent; }

MessageBoxPainter::MessageBoxPainter(Display* display, int screen, XFontStruct* font, UINT style)
    : display_(display), screen_(screen), font_(font), style_(style) {
  // Black and white pixels exist on every screen without being allocated, which makes them usable
  // as fallbacks.
  const unsigned long white = WhitePixel(display, screen);
  const unsigned long black = BlackPixel(display, screen);
  face_ = Colour(0xe4e4e4, white);
  light_ = Colour(0xffffff, white);
  shadow_ = Colour(0x909090, black);
  dark_ = Colour(0x404040, black);
  ink_ = Colour(0x000000, black);
  // Falls back on dark_, so dark_ must be set first; the light mark still shows on it. A box
  // without an icon allocates nothing here.
  iconFill_ = MarkFor(style) == Mark::Absent ? dark_ : Colour(IconRgb(MarkFor(style)), dark_);
}

MessageBoxPainter::~MessageBoxPainter() {
  if (gc_) XFreeGC(display_, gc_);
  // The list holds just the pixels XAllocColor granted; fallback pixels are not the box's to free
  // and never get into it.
  if (!allocated_.empty())
    XFreeColors(display_, DefaultColormap(display_, screen_), allocated_.data(), static_cast<int>(allocated_.size()),
                0);
}

// On a colormap that is full the box falls back on black and white rather
// than fail.
unsigned long MessageBoxPainter::Colour(unsigned rgb, unsigned long fallback) {
  XColor colour{};
  // X takes 16 bits per channel; multiplying by 0x101 repeats the byte, so 0xc6 becomes 0xc6c6 and
  // 0xff the full 0xffff.
  colour.red = static_cast<unsigned short>(((rgb >> 16) & 0xff) * 0x101);
  colour.green = static_cast<unsigned short>(((rgb >> 8) & 0xff) * 0x101);
  colour.blue = static_cast<unsigned short>((rgb & 0xff) * 0x101);
  colour.flags = DoRed | DoGreen | DoBlue;
  if (!XAllocColor(display_, DefaultColormap(display_, screen_), &colour)) return fallback;
  allocated_.push_back(colour.pixel);
  return colour.pixel;
}

void MessageBoxPainter::Attach(Window box) {
  box_ = box;
  XGCValues values{};
  values.foreground = ink_;
  values.background = face_;
  unsigned long mask = GCForeground | GCBackground;
  if (font_) {
    values.font = font_->fid;
    mask |= GCFont;
  }
  gc_ = XCreateGC(display_, box, mask, &values);
}

void MessageBoxPainter::Text(int x, int y, const char* text, int length) {
  if (font_ && length > 0) XDrawString(display_, box_, gc_, x, y, text, length);
}

void MessageBoxPainter::Paint(const MessageBoxLayout& layout, const std::vector<std::string>& lines,
                              bool buttonDown) {
  if (!gc_) return;
  XSetForeground(display_, gc_, face_);
  XFillRectangle(display_, box_, gc_, 0, 0, static_cast<unsigned>(layout.width),
                 static_cast<unsigned>(layout.height));
  if (layout.icon.width > 0) PaintIcon(layout.icon);

  XSetForeground(display_, gc_, ink_);
  // Lines that would reach into the button's row are left out: a text too
  // tall for the screen is cut, and the button stays whole.
  const int lastBaseline = layout.button.y - 4 - (font_ ? font_->descent : 0);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int baseline = layout.firstBaseline + static_cast<int>(i) * layout.lineHeight;
    // Later lines lie no higher, so the first one that is too low ends the loop.
    if (baseline > lastBaseline) break;
    // Past a few thousand characters a line is off any screen; the cut also
    // keeps a huge text's length within XDrawString's int.
    Text(layout.textX, baseline, lines[i].data(), static_cast<int>(std::min<std::size_t>(lines[i].size(), 4096)));
  }
  PaintButton(layout.button, buttonDown);
}

void MessageBoxPainter::PaintIcon(const BoxRect& icon) {
  const Mark mark = MarkFor(style_);
  const auto size = static_cast<unsigned>(icon.width);
  XSetForeground(display_, gc_, iconFill_);
  XFillArc(display_, box_, gc_, icon.x, icon.y, size, size, 0, 360 * 64);
  XSetForeground(display_, gc_, light_);
  const int cx = icon.x + icon.width / 2;
  // The marks are built from this unit, about a tenth of the icon: 3 for an icon of 32 pixels.
  const int unit = std::max(2, icon.width / 10);
  switch (mark) {
    case Mark::Error:
      // A cross of two thick strokes.
      XSetLineAttributes(display_, gc_, static_cast<unsigned>(unit), LineSolid, CapRound, JoinRound);
      XDrawLine(display_, box_, gc_, icon.x + 3 * unit, icon.y + 3 * unit, icon.x + icon.width - 3 * unit,
                icon.y + icon.height - 3 * unit);
      XDrawLine(display_, box_, gc_, icon.x + icon.width - 3 * unit, icon.y + 3 * unit, icon.x + 3 * unit,
                icon.y + icon.height - 3 * unit);
      // The context would otherwise keep the thick stroke, and PaintButton draws its edges with
      // whatever line style it finds.
      XSetLineAttributes(display_, gc_, 0, LineSolid, CapButt, JoinMiter);
      break;
    case Mark::Warning:
      // In a 32 pixel icon the bar is 5 wide and runs 14 down from row 6; the dot below it starts
      // at row 23 and is 4 tall.
      XFillRectangle(display_, box_, gc_, cx - unit / 2 - 1, icon.y + 2 * unit, static_cast<unsigned>(unit + 2),
                     static_cast<unsigned>(icon.height - 6 * unit));
      XFillRectangle(display_, box_, gc_, cx - unit / 2 - 1, icon.y + icon.height - 3 * unit,
                     static_cast<unsigned>(unit + 2), static_cast<unsigned>(unit + 1));
      break;
    case Mark::Question:
      if (font_) {
        // Text takes a baseline, not a top edge, so half the difference of ascent and descent is
        // added to centre the glyph on the icon's middle.
        Text(cx - XTextWidth(font_, "?", 1) / 2, icon.y + (icon.height + font_->ascent - font_->descent) / 2, "?", 1);
        break;
      }
      // Without a font the question box shows the info mark instead of an empty disc.
      [[fallthrough]];
    default:
      XFillRectangle(display_, box_, gc_, cx - unit / 2 - 1, icon.y + 2 * unit, static_cast<unsigned>(unit + 2),
                     static_cast<unsigned>(unit + 1));
      XFillRectangle(display_, box_, gc_, cx - unit / 2 - 1, icon.y + 4 * unit, static_cast<unsigned>(unit + 2),
                     static_cast<unsigned>(icon.height - 6 * unit));
      break;
  }
}

void MessageBoxPainter::PaintButton(const BoxRect& b, bool down) {
  const auto w = static_cast<unsigned>(b.width);
  const auto h = static_cast<unsigned>(b.height);
  XSetForeground(display_, gc_, face_);
  XFillRectangle(display_, box_, gc_, b.x, b.y, w, h);
  // The default button's dark frame, and a raised (or, held down, sunken)
  // edge inside it.
  XSetForeground(display_, gc_, dark_);
  // XDrawRectangle covers one pixel more than the width and height it is given, hence the - 1 to
  // stay inside the button.
  XDrawRectangle(display_, box_, gc_, b.x, b.y, w - 1, h - 1);
  const int l = b.x + 1, t = b.y + 1, r = b.x + b.width - 2, btm = b.y + b.height - 2;
  XSetForeground(display_, gc_, down ? shadow_ : light_);
  XDrawLine(display_, box_, gc_, l, t, r, t);
  XDrawLine(display_, box_, gc_, l, t, l, btm);
  XSetForeground(display_, gc_, down ? light_ : shadow_);
  XDrawLine(display_, box_, gc_, l, btm, r, btm);
  XDrawLine(display_, box_, gc_, r, t, r, btm);
  // The focus mark: the button always has the keyboard.
  XSetForeground(display_, gc_, shadow_);
  XSetLineAttributes(display_, gc_, 0, LineOnOffDash, CapButt, JoinMiter);
  // For a button 80 wide the dashes run from column 4 to column 4 + 71 = 75, which leaves 4 pixels
  // free on both sides.
  XDrawRectangle(display_, box_, gc_, b.x + 4, b.y + 4, w - 9, h - 9);
  XSetLineAttributes(display_, gc_, 0, LineSolid, CapButt, JoinMiter);
  if (font_) {
    const int shift = down ? 1 : 0;
    XSetForeground(display_, gc_, ink_);
    Text(b.x + (b.width - XTextWidth(font_, "OK", 2)) / 2 + shift,
         b.y + (b.height + font_->ascent - font_->descent) / 2 + shift, "OK", 2);
  }
}

}  // namespace platform::x11
