#include "host/x11/x11_message_box_paint.h"

#include <X11/Xutil.h>

#include <cstdlib>

namespace platform::x11 {
namespace {

desktop::PixelFormat FormatOf(const Visual* visual, int depth, int bitsPerPixel) {
  desktop::PixelFormat format;
  format.redMask = static_cast<std::uint32_t>(visual->red_mask);
  format.greenMask = static_cast<std::uint32_t>(visual->green_mask);
  format.blueMask = static_cast<std::uint32_t>(visual->blue_mask);
  // A window of depth 32 has an alpha channel in the bits the colours
  // leave: opaque, or a compositing desktop would show nothing there.
  format.constantBits = depth == 32 ? ~(format.redMask | format.greenMask | format.blueMask) : 0;
  format.bitsPerPixel = bitsPerPixel;
  return format;
}

// On a colormap a box's few hundred shades of grey would take every free
// entry: four levels a channel are enough for its faces and its text.
std::uint32_t Coarse(std::uint32_t rgb) {
  std::uint32_t coarse = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const unsigned level = (((rgb >> shift) & 0xff) + 42) / 85;  // 0 to 3
    coarse |= (level * 85) << shift;
  }
  return coarse;
}

}  // namespace

MessageBoxPainter::MessageBoxPainter(Display* display, int screen)
    : display_(display),
      screen_(screen),
      visual_(DefaultVisual(display, screen)),
      depth_(DefaultDepth(display, screen)),
      trueColour_(visual_->c_class == TrueColor || visual_->c_class == DirectColor) {
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display_, &count);
  for (int i = 0; i < count; ++i)
    if (formats[i].depth == depth_) bitsPerPixel_ = formats[i].bits_per_pixel;
  if (formats != nullptr) XFree(formats);
  if (bitsPerPixel_ != 8 && bitsPerPixel_ != 16 && bitsPerPixel_ != 24 && bitsPerPixel_ != 32) bitsPerPixel_ = 0;
  if (trueColour_) format_ = FormatOf(visual_, depth_, bitsPerPixel_ != 0 ? bitsPerPixel_ : 32);
}

MessageBoxPainter::~MessageBoxPainter() {
  if (gc_) XFreeGC(display_, gc_);
  std::vector<unsigned long> pixels;
  for (const auto& [rgb, pixel] : allocated_) pixels.push_back(pixel);
  if (!pixels.empty())
    XFreeColors(display_, DefaultColormap(display_, screen_), pixels.data(), static_cast<int>(pixels.size()), 0);
}

unsigned long MessageBoxPainter::PixelOf(std::uint32_t rgb) {
  if (trueColour_)
    return desktop::PixelOf((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff, format_);
  const std::uint32_t coarse = Coarse(rgb);
  const auto known = allocated_.find(coarse);
  if (known != allocated_.end()) return known->second;
  XColor colour{};
  colour.red = static_cast<unsigned short>(((coarse >> 16) & 0xff) * 0x101);
  colour.green = static_cast<unsigned short>(((coarse >> 8) & 0xff) * 0x101);
  colour.blue = static_cast<unsigned short>((coarse & 0xff) * 0x101);
  colour.flags = DoRed | DoGreen | DoBlue;
  // On a colormap that is full the box falls back on black and white rather than fail.
  if (!XAllocColor(display_, DefaultColormap(display_, screen_), &colour)) {
    const unsigned sum = ((rgb >> 16) & 0xff) + ((rgb >> 8) & 0xff) + (rgb & 0xff);
    return sum > 3 * 127 ? WhitePixel(display_, screen_) : BlackPixel(display_, screen_);
  }
  allocated_.emplace(coarse, colour.pixel);
  return colour.pixel;
}

void MessageBoxPainter::Attach(Window box) {
  box_ = box;
  gc_ = XCreateGC(display_, box, 0, nullptr);
}

void MessageBoxPainter::Paint(const message_box::MessageBoxPicture& picture) {
  if (!gc_ || picture.width <= 0 || picture.height <= 0) return;
  XImage* image = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                               static_cast<unsigned>(picture.width), static_cast<unsigned>(picture.height), 32, 0);
  if (image == nullptr) return;
  const std::size_t rowBytes = static_cast<std::size_t>(image->bytes_per_line);
  image->data = static_cast<char*>(std::calloc(rowBytes * static_cast<std::size_t>(picture.height), 1));
  if (image->data == nullptr) {
    XDestroyImage(image);
    return;
  }
  const auto width = static_cast<std::size_t>(picture.width);
  std::vector<std::uint32_t> row(width);
  // The layer's packing writes least significant byte first; Xlib turns the
  // image to the server's order as it sends it.
  const bool packs = bitsPerPixel_ != 0 && image->bits_per_pixel == bitsPerPixel_;
  if (packs) image->byte_order = LSBFirst;
  for (int y = 0; y < picture.height; ++y) {
    const std::uint32_t* colours = picture.pixels.data() + static_cast<std::size_t>(y) * width;
    for (std::size_t x = 0; x < width; ++x) row[x] = static_cast<std::uint32_t>(PixelOf(colours[x]));
    if (packs) {
      desktop::PackPixels(row.data(), width, bitsPerPixel_,
                          reinterpret_cast<std::uint8_t*>(image->data) + static_cast<std::size_t>(y) * rowBytes);
    } else {
      for (std::size_t x = 0; x < width; ++x) XPutPixel(image, static_cast<int>(x), y, row[x]);
    }
  }
  XPutImage(display_, box_, gc_, image, 0, 0, 0, 0, static_cast<unsigned>(picture.width),
            static_cast<unsigned>(picture.height));
  XDestroyImage(image);  // frees the data too
}

}  // namespace platform::x11
