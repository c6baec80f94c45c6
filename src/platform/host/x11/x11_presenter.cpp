#include "host/x11/x11_presenter.h"

#include "ddraw/palette_convert.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <string_view>

namespace platform::x11 {
namespace {

using desktop::FrameRect;

// The pixels waiting for the server at once: a few megabytes, so that the
// memory the program holds stays small whatever the window's size; a frame
// whose changes need more is sent in several turns.
constexpr std::size_t kPoolBytes = 4u << 20;

// Set by the error handler while a request that may fail is checked.
bool requestFailed = false;
int NoteFailure(Display*, XErrorEvent*) {
  requestFailed = true;
  return 0;
}

bool ByteChannel(unsigned long mask) {
  return mask != 0 && std::popcount(mask) == 8 && std::countr_zero(mask) % 8 == 0;
}

}  // namespace

// Memory the window's pixels are written into before they are sent: shared
// with the server where it can be, so sending is a copy on the server's
// side only.
struct X11Presenter::Pool {
  XShmSegmentInfo shm{};
  bool shared = false;
  std::vector<std::uint32_t> plain;
  std::uint32_t* pixels = nullptr;
  std::size_t capacity = 0;  // in pixels
  std::size_t used = 0;
  bool pending = false;  // the server may still read what was sent
};

X11Presenter::X11Presenter(Display* display, Window window, Visual* visual, int depth, int frameWidth,
                           int frameHeight, int windowWidth, int windowHeight)
    : display_(display),
      window_(window),
      gc_(XCreateGC(display, window, 0, nullptr)),
      depth_(depth),
      visual_(visual),
      frameWidth_(frameWidth),
      frameHeight_(frameHeight),
      windowWidth_(windowWidth),
      windowHeight_(windowHeight),
      pool_(std::make_unique<Pool>()) {
  mixes_ = ByteChannel(visual->red_mask) && ByteChannel(visual->green_mask) && ByteChannel(visual->blue_mask);
  Pool& pool = *pool_;
  pool.capacity = kPoolBytes / sizeof(std::uint32_t);
  const std::string_view name = DisplayString(display);
  const bool local = name.starts_with(":") || name.starts_with("unix:");
  if (local && XShmQueryExtension(display)) {
    pool.shm.shmid = shmget(IPC_PRIVATE, kPoolBytes, IPC_CREAT | 0600);
    void* address = pool.shm.shmid >= 0 ? shmat(pool.shm.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
    // Marked for removal right after our own attach, before anything waits
    // on the server: the segment then goes with its last user however the
    // process ends (Linux lets the server attach a segment so marked while
    // we hold it).
    if (pool.shm.shmid >= 0) shmctl(pool.shm.shmid, IPC_RMID, nullptr);
    if (address != reinterpret_cast<void*>(-1)) {
      pool.shm.shmaddr = static_cast<char*>(address);
      pool.shm.readOnly = True;
      XSync(display, False);
      requestFailed = false;
      XErrorHandler previous = XSetErrorHandler(NoteFailure);
      XShmAttach(display, &pool.shm);
      XSync(display, False);
      XSetErrorHandler(previous);
      pool.shared = !requestFailed;
      if (!pool.shared) shmdt(address);
    }
  }
  if (pool.shared) {
    pool.pixels = reinterpret_cast<std::uint32_t*>(pool.shm.shmaddr);
  } else {
    pool.plain.resize(pool.capacity);
    pool.pixels = pool.plain.data();
  }
  FitToWindow();
}

X11Presenter::~X11Presenter() {
  if (pool_->shared) {
    XShmDetach(display_, &pool_->shm);
    XSync(display_, False);  // the server lets go before the memory does
    shmdt(pool_->shm.shmaddr);
  }
  XFreeGC(display_, gc_);
  XFlush(display_);
}

void X11Presenter::FitToWindow() {
  scale_ = desktop::FrameScaleFor(frameWidth_, frameHeight_, windowWidth_, windowHeight_);
  if (scale_.rect.width > 0) scaler_.Fit(frameWidth_, frameHeight_, scale_.rect.width, scale_.rect.height, mixes_);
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
  const std::uint8_t* last = damage_.Last();
  if (last == nullptr || scale_.rect.width == 0) return;
  Send(last, frameWidth_, {0, 0, scale_.rect.width, scale_.rect.height});
  shown_ = true;
  XFlush(display_);
}

void X11Presenter::SetColours(const PALETTEENTRY* palette) {
  // A window of depth 32 has an alpha channel in the bits the colours leave:
  // opaque, or a compositing desktop would show nothing there.
  const std::uint32_t rest =
      depth_ == 32 ? ~static_cast<std::uint32_t>(visual_->red_mask | visual_->green_mask | visual_->blue_mask) : 0;
  const PixelLayout32 layout{std::countr_zero(visual_->red_mask), std::countr_zero(visual_->green_mask),
                             std::countr_zero(visual_->blue_mask), rest};
  for (int i = 0; i < 256; ++i) colours_[i] = PackPixel(palette[i], layout);
}

void X11Presenter::Present(const std::uint8_t* indices, int pitch, const PALETTEENTRY* palette) {
  if (scale_.rect.width == 0) return;
  // What the server read of the last frame is read by now (requests run in
  // order, and a refresh has passed since): the pool starts over while its
  // memory is still in the cache, rather than walking all of it.
  if (pool_->pending) XSync(display_, False);
  pool_->used = 0;
  pool_->pending = false;
  SetColours(palette);
  if (!shown_ && colours_[0] == 0) {
    // The window shows its background, pixel 0, where nothing was drawn yet,
    // which is what a frame of colour 0 looks like when that is the same
    // pixel (black, and no alpha channel to make opaque): only the rest
    // needs sending.
    damage_.StartFromBlank(frameWidth_, frameHeight_, palette);
  }
  for (const FrameRect& part : damage_.Changed(indices, frameWidth_, frameHeight_, pitch, palette))
    Send(indices, pitch, scaler_.Reach(part));
  shown_ = true;
  XFlush(display_);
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
    if (pool.used + needed > pool.capacity) {
      if (pool.shared && pool.pending) XSync(display_, False);  // requests run in order: all read now
      pool.used = 0;
      pool.pending = false;
    }
    std::uint32_t* pixels = pool.pixels + pool.used;
    const FrameRect slice{area.x, top, area.width, rows};
    scaler_.Scale(indices, pitch, colours_, slice, pixels, area.width * 4);
    XImage image{};
    image.width = area.width;
    image.height = rows;
    image.format = ZPixmap;
    image.data = reinterpret_cast<char*>(pixels);
    image.byte_order = LSBFirst;
    image.bitmap_unit = 32;
    image.bitmap_bit_order = LSBFirst;
    image.bitmap_pad = 32;
    image.depth = depth_;
    image.bytes_per_line = area.width * 4;
    image.bits_per_pixel = 32;
    image.red_mask = visual_->red_mask;
    image.green_mask = visual_->green_mask;
    image.blue_mask = visual_->blue_mask;
    XInitImage(&image);
    // Which shared segment the pixels lie in, for XShmPutImage.
    image.obdata = reinterpret_cast<char*>(&pool.shm);
    const int x = scale_.rect.x + area.x;
    const int y = scale_.rect.y + top;
    if (pool.shared) {
      XShmPutImage(display_, window_, gc_, &image, 0, 0, x, y, static_cast<unsigned>(area.width),
                   static_cast<unsigned>(rows), False);
      pool.pending = true;
      pool.used += needed;
    } else {
      // The pixels travel in the request itself: the pool is free again.
      XPutImage(display_, window_, gc_, &image, 0, 0, x, y, static_cast<unsigned>(area.width),
                static_cast<unsigned>(rows));
    }
  }
}

}  // namespace platform::x11
