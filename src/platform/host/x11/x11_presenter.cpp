#include "host/x11/x11_presenter.h"

#include "host/x11/x11_checked_requests.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace platform::x11 {
namespace {

using desktop::FrameRect;

// The pixels waiting for the server at once: a few megabytes, so that the
// memory the program holds stays small whatever the window's size; a frame
// whose changes need more is sent in several turns. Frames follow each other
// through it, and only when it is full does the program wait for the server
// to have read it all: waiting once a frame costs the program and the server
// a wake-up each, about a quarter of what the server's copy of a
// 1920 x 1080 frame's changes costs it. The question that wait asks goes
// with the frame before (Flush), so that its answer is mostly there by then.
constexpr std::size_t kPoolBytes = 4u << 20;

// What one more rectangle costs beside its pixels, as window pixels that
// cost the same: a shared-memory put costs Xvfb about as much as copying 2000
// pixels, but each pixel sent is enlarged here first, which costs several
// times what the server's copy does. Changed parts are joined into larger
// rectangles while that costs less.
constexpr std::int64_t kRequestPixels = 512;

// The bytes of a row of width pixels, padded as the server pads its rows.
int RowBytes(int width, int bitsPerPixel, int padBits) {
  const std::int64_t bits = std::int64_t{width} * bitsPerPixel;
  return static_cast<int>((bits + padBits - 1) / padBits * padBits / 8);
}

// A colour channel of 8 bits as a colormap's 16.
unsigned short Wide(unsigned value) { return static_cast<unsigned short>(value * 257); }

}  // namespace

// Where the window's pixels are written before they are sent: memory shared
// with the server where it can be, so sending is a copy on the server's
// side only.
struct X11Presenter::Pool {
  explicit Pool(Display* display, PixelSharing best) : shared(display, kPoolBytes, best) {}
  SharedPixels shared;
  std::vector<std::uint32_t> plain;
  std::uint32_t* pixels = nullptr;
  std::size_t capacity = kPoolBytes / sizeof(std::uint32_t);  // in pixels
  std::size_t used = 0;
  bool pending = false;  // the server may still read what was sent
  bool putSinceFlush = false;  // shared pixels were put and may still be buffered
  // The server was asked to answer after the last put (AskForReading).
  bool readingAsked = false;
  std::size_t lastNeeded = 0;  // the pixels the last frame needed
};

X11Presenter::X11Presenter(Display* display, Window window, Visual* visual, int depth, int frameWidth,
                           int frameHeight, int windowWidth, int windowHeight, PixelSharing sharing)
    : display_(display),
      window_(window),
      gc_(XCreateGC(display, window, 0, nullptr)),
      depth_(depth),
      visual_(visual),
      frameWidth_(frameWidth),
      frameHeight_(frameHeight),
      windowWidth_(windowWidth),
      windowHeight_(windowHeight),
      pool_(std::make_unique<Pool>(display, sharing)) {
  ChooseFormat();
  if (unsupported_ == nullptr && visual->c_class != TrueColor) MakeColormap();
  Pool& pool = *pool_;
  pool.pixels = pool.shared.Pixels();
  if (pool.pixels == nullptr) {
    pool.plain.resize(pool.capacity);
    pool.pixels = pool.plain.data();
  }
  FitToWindow();
}

X11Presenter::~X11Presenter() {
  StopSharing();
  if (colormap_ != 0) {
    // The window's colours go back to the screen's own.
    XSetWindowColormap(display_, window_, DefaultColormap(display_, DefaultScreen(display_)));
    XFreeColormap(display_, colormap_);
  }
  XFreeGC(display_, gc_);
  XFlush(display_);
}

// The pixel layout of the window's visual, with the bits per pixel and the
// row padding the server uses for its depth.
void X11Presenter::ChooseFormat() {
  const int visualClass = visual_->c_class;
  if (visualClass == PseudoColor) {
    // 256 writable entries hold the palette exactly; fewer cannot.
    if (depth_ != 8 || visual_->map_entries < 256) {
      unsupported_ = "the X display has fewer than 256 colours to give, too few to show the picture";
      return;
    }
    indexed_ = true;
    format_ = {0, 0, 0, 0, 8};
  } else if (visualClass == TrueColor || visualClass == DirectColor) {
    format_.redMask = static_cast<std::uint32_t>(visual_->red_mask);
    format_.greenMask = static_cast<std::uint32_t>(visual_->green_mask);
    format_.blueMask = static_cast<std::uint32_t>(visual_->blue_mask);
    // A window of depth 32 has an alpha channel in the bits the colours
    // leave: opaque, or a compositing desktop would show nothing there.
    format_.constantBits =
        depth_ == 32 ? ~(format_.redMask | format_.greenMask | format_.blueMask) : 0;
  } else {
    unsupported_ = "the X display shows only grey or fixed colours, which cannot show the picture";
    return;
  }
  format_.bitsPerPixel = 32;
  int count = 0;
  XPixmapFormatValues* formats = XListPixmapFormats(display_, &count);
  for (int i = 0; i < count; ++i) {
    if (formats[i].depth == depth_) {
      format_.bitsPerPixel = formats[i].bits_per_pixel;
      scanlinePad_ = formats[i].scanline_pad;
    }
  }
  if (formats != nullptr) XFree(formats);
  const int bits = format_.bitsPerPixel;
  if ((bits != 8 && bits != 16 && bits != 24 && bits != 32) ||
      (scanlinePad_ != 8 && scanlinePad_ != 16 && scanlinePad_ != 32)) {
    unsupported_ = "the X display keeps its pixels in a layout this program does not write";
    return;
  }
  if (indexed_ && bits != 8) {
    unsupported_ = "the X display keeps its pixels in a layout this program does not write";
    return;
  }
  mixes_ = desktop::ChannelsAreBytes(format_);
}

// A colormap of the window's own: for pseudo colour the palette goes in
// (SetColours), for direct colour each channel's values are a straight ramp,
// so the pixels mean what they do in true colour.
void X11Presenter::MakeColormap() {
  CheckedRequests made(display_);
  colormap_ = XCreateColormap(display_, window_, visual_, AllocAll);
  if (visual_->c_class == DirectColor) {
    std::vector<XColor> ramp;
    const std::uint32_t masks[3] = {format_.redMask, format_.greenMask, format_.blueMask};
    const char flags[3] = {DoRed, DoGreen, DoBlue};
    for (int c = 0; c < 3; ++c) {
      if (masks[c] == 0) continue;
      const int shift = std::countr_zero(masks[c]);
      const int bits = std::min(std::popcount(masks[c]), 16);
      const unsigned top = (1u << bits) - 1;
      for (unsigned v = 0; v <= top; ++v) {
        XColor entry{};
        entry.pixel = (static_cast<unsigned long>(v) << shift) & masks[c];
        const auto level = static_cast<unsigned short>(top == 0 ? 0 : v * 65535ull / top);
        entry.red = entry.green = entry.blue = level;
        entry.flags = flags[c];
        ramp.push_back(entry);
      }
    }
    XStoreColors(display_, colormap_, ramp.data(), static_cast<int>(ramp.size()));
  }
  XSetWindowColormap(display_, window_, colormap_);
  // Without a window manager no one else installs it; with one, it does so
  // whenever the window has the focus.
  XInstallColormap(display_, colormap_);
  if (made.AnyFailed()) unsupported_ = "the X display gives no colormap of its own to show the picture";
}

void X11Presenter::InstallColormap() {
  if (colormap_ == 0) return;
  XInstallColormap(display_, colormap_);
  XFlush(display_);
}

// Shared memory given up: the server lets go of the segment before the
// memory does, and the pixels travel in the requests from now on.
void X11Presenter::StopSharing() {
  Pool& pool = *pool_;
  if (pool.shared.Way() == PixelSharing::kNone) return;
  pool.shared.Stop();
  pool.pending = false;
  pool.putSinceFlush = false;
  pool.readingAsked = false;
  pool.used = 0;
  pool.plain.resize(pool.capacity);
  pool.pixels = pool.plain.data();
}

PixelSharing X11Presenter::Sharing() const { return pool_->shared.Way(); }

void X11Presenter::FitToWindow() {
  scale_ = desktop::FrameScaleFor(frameWidth_, frameHeight_, windowWidth_, windowHeight_);
  if (scale_.rect.width > 0) {
    scaler_.Fit(frameWidth_, frameHeight_, scale_.rect.width, scale_.rect.height, mixes_);
    const std::int64_t windowPixels = std::int64_t{scale_.rect.width} * scale_.rect.height;
    damage_.SetRectangleCost(
        static_cast<int>(kRequestPixels * frameWidth_ * frameHeight_ / std::max<std::int64_t>(1, windowPixels)));
  }
  shown_ = false;
}

bool X11Presenter::Resize(int windowWidth, int windowHeight) {
  if (windowWidth == windowWidth_ && windowHeight == windowHeight_) return false;
  windowWidth_ = windowWidth;
  windowHeight_ = windowHeight;
  const bool hadFrame = damage_.Last() != nullptr;
  FitToWindow();
  XClearWindow(display_, window_);  // the bars, in the window's background
  if (hadFrame) Repaint();
  XFlush(display_);
  return true;
}

void X11Presenter::Repaint() {
  if (!checked_) {
    // Until a frame has been seen through, pixels go only where they are
    // checked: the next frame is sent whole instead.
    damage_.Forget();
    return;
  }
  const std::uint8_t* last = damage_.Last();
  if (last == nullptr || scale_.rect.width == 0) return;
  Send(last, frameWidth_, {0, 0, scale_.rect.width, scale_.rect.height});
  shown_ = true;
  Flush();
}

void X11Presenter::SetColours(const PALETTEENTRY* palette) {
  // The palette rarely changes between frames: converted only when it does.
  if (storedAny_ && std::memcmp(stored_, palette, sizeof stored_) == 0) return;
  std::memcpy(stored_, palette, sizeof stored_);
  storedAny_ = true;
  if (!indexed_) {
    for (int i = 0; i < 256; ++i) colours_[i] = desktop::PixelOf(palette[i], format_);
    return;
  }
  for (int i = 0; i < 256; ++i) colours_[i] = static_cast<std::uint32_t>(i);
  XColor entries[256];
  for (int i = 0; i < 256; ++i) {
    entries[i] = XColor{};
    entries[i].pixel = static_cast<unsigned long>(i);
    entries[i].red = Wide(palette[i].peRed);
    entries[i].green = Wide(palette[i].peGreen);
    entries[i].blue = Wide(palette[i].peBlue);
    entries[i].flags = DoRed | DoGreen | DoBlue;
  }
  XStoreColors(display_, colormap_, entries, 256);
}

bool X11Presenter::Present(const std::uint8_t* indices, int pitch, const PALETTEENTRY* palette) {
  if (unsupported_ != nullptr) return false;
  if (scale_.rect.width == 0) return true;
  if (checked_) {
    Draw(indices, pitch, palette);
    return true;
  }
  // The first frame with pixels shows whether the server takes them at all.
  bool refused = false;
  {
    CheckedRequests first(display_);
    Draw(indices, pitch, palette);
    refused = first.AnyFailed();
  }
  if (refused && pool_->shared.Way() != PixelSharing::kNone) {
    StopSharing();
    damage_.Forget();
    CheckedRequests plain(display_);
    Draw(indices, pitch, palette);
    refused = plain.AnyFailed();
  }
  if (refused) return false;
  checked_ = sentAny_;
  return true;
}

void X11Presenter::Draw(const std::uint8_t* indices, int pitch, const PALETTEENTRY* palette) {
  SetColours(palette);
  if (!shown_ && colours_[0] == 0) {
    // The window shows its background, pixel 0, where nothing was drawn yet,
    // which is what a frame of colour 0 looks like when that is the same
    // pixel (black, and no alpha channel to make opaque): only the rest
    // needs sending.
    damage_.StartFromBlank(frameWidth_, frameHeight_, palette);
  }
  damage_.Changed(indices, frameWidth_, frameHeight_, pitch, palette);
  // A frame the pool can hold reaches the server in one go, so that it is
  // shown whole: the pool starts over before it rather than midway (and one
  // it cannot hold is cut as few times as can be).
  areas_.clear();
  std::size_t needed = 0;
  for (const FrameRect& part : damage_.Joined()) {
    const FrameRect& area = areas_.emplace_back(scaler_.AreaShowing(part));
    needed += static_cast<std::size_t>(std::max(0, area.width)) * static_cast<std::size_t>(std::max(0, area.height));
  }
  pool_->lastNeeded = needed;
  if (pool_->used + needed > pool_->capacity) StartPoolOver();
  for (const FrameRect& area : areas_) Send(indices, pitch, area);
  shown_ = true;
  Flush();
}

void X11Presenter::Flush() {
  Pool& pool = *pool_;
  if (pool.putSinceFlush) {
    // Where a frame like this one will not fit in what is left, the next
    // starts the pool over: the server is asked now whether it has read it
    // all, and answers with this frame, so that the next one finds the
    // answer come instead of waiting for it, as XSync would, with a
    // wake-up more of the program and the server each.
    if (pool.capacity - pool.used < pool.lastNeeded) {
      pool.shared.AskForReading();
      pool.readingAsked = true;
    }
    // Xlib handed over what it had buffered when the first put took the
    // connection from it: what is left is XCB's.
    pool.shared.Flush();
    pool.putSinceFlush = false;
  } else {
    XFlush(display_);
  }
}

void X11Presenter::StartPoolOver() {
  // Requests run in order: once the server answers, it has read all that
  // was sent from the pool. Asked after the last put (Flush), its answer
  // has mostly come by now.
  if (pool_->pending && !(pool_->readingAsked && pool_->shared.AwaitReading())) XSync(display_, False);
  pool_->used = 0;
  pool_->pending = false;
  pool_->readingAsked = false;
}

void X11Presenter::Send(const std::uint8_t* indices, int pitch, const FrameRect& area) {
  Pool& pool = *pool_;
  if (area.width <= 0 || area.height <= 0) return;
  const std::size_t rowPixels = static_cast<std::size_t>(area.width);
  // Rows of the area that fit in the pool at once.
  const int rowsAtOnce = static_cast<int>(std::max<std::size_t>(1, pool.capacity / rowPixels));
  for (int top = area.y; top < area.y + area.height; top += rowsAtOnce) {
    const int rows = std::min(rowsAtOnce, area.y + area.height - top);
    const std::size_t needed = rowPixels * static_cast<std::size_t>(rows);
    if (pool.used + needed > pool.capacity) StartPoolOver();
    std::uint32_t* pixels = pool.pixels + pool.used;
    const FrameRect slice{area.x, top, area.width, rows};
    scaler_.Scale(indices, pitch, colours_, slice, pixels, area.width * 4);
    // In the server's layout, packed where they lie: each row's packed bytes
    // end before the next row's pixels begin.
    const int bits = format_.bitsPerPixel;
    const int rowBytes = bits == 32 ? area.width * 4 : RowBytes(area.width, bits, scanlinePad_);
    if (bits != 32) {
      auto* bytes = reinterpret_cast<std::uint8_t*>(pixels);
      for (int r = 0; r < rows; ++r)
        desktop::PackPixels(pixels + static_cast<std::size_t>(r) * rowPixels, rowPixels, bits,
                            bytes + static_cast<std::ptrdiff_t>(r) * rowBytes);
    }
    sentAny_ = true;
    const int x = scale_.rect.x + area.x;
    const int y = scale_.rect.y + top;
    if (pool.shared.Way() != PixelSharing::kNone) {
      pool.shared.Put(window_, gc_, pixels, area.width, rows, depth_, x, y);
      pool.pending = true;
      pool.putSinceFlush = true;
      pool.readingAsked = false;
      pool.used += needed;
      continue;
    }
    // The pixels travel in the request itself: the pool is free again.
    XImage image{};
    image.width = area.width;
    image.height = rows;
    image.format = ZPixmap;
    image.data = reinterpret_cast<char*>(pixels);
    image.byte_order = LSBFirst;
    image.bitmap_unit = 32;
    image.bitmap_bit_order = LSBFirst;
    image.bitmap_pad = scanlinePad_;
    image.depth = depth_;
    image.bytes_per_line = rowBytes;
    image.bits_per_pixel = bits;
    image.red_mask = visual_->red_mask;
    image.green_mask = visual_->green_mask;
    image.blue_mask = visual_->blue_mask;
    XInitImage(&image);
    XPutImage(display_, window_, gc_, &image, 0, 0, x, y, static_cast<unsigned>(area.width),
              static_cast<unsigned>(rows));
  }
}

}  // namespace platform::x11
