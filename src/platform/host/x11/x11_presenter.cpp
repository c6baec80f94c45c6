#include "host/x11/x11_presenter.h"

#include "ddraw/palette_convert.h"
#include "host/frame_blit.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace platform::x11 {
namespace {

using desktop::FrameRect;

// Set by the error handler while a request that may fail is checked.
bool requestFailed = false;
int NoteFailure(Display*, XErrorEvent*) {
  requestFailed = true;
  return 0;
}

int ShiftOf(unsigned long mask) { return mask == 0 ? 0 : std::countr_zero(mask); }

XTransform Scaling(double x, double y) {
  XTransform transform{};
  transform.matrix[0][0] = XDoubleToFixed(x);
  transform.matrix[1][1] = XDoubleToFixed(y);
  transform.matrix[2][2] = XDoubleToFixed(1);
  return transform;
}

}  // namespace

struct X11Presenter::Resources {
  Visual* uploadVisual = nullptr;
  XImage* image = nullptr;
  XShmSegmentInfo shm{};
  bool usesShm = false;
  bool uploadPending = false;  // the server may still read the shared image
  std::vector<char> plainPixels;
  Pixmap frame = 0;
  GC frameGc = nullptr;
  bool render = false;
  Picture framePicture = 0;
  Picture windowPicture = 0;
  Pixmap enlarged = 0;
  Picture enlargedPicture = 0;
  std::unique_ptr<PaletteConverter> converter;
  // Without RENDER: the enlarged frame, made here.
  XImage* scaled = nullptr;
  std::vector<char> scaledPixels;
  std::vector<std::uint32_t> scratch;
  GC windowGc = nullptr;
};

X11Presenter::X11Presenter(Display* display, Window window, Visual* visual, int depth, int frameWidth,
                           int frameHeight, int windowWidth, int windowHeight)
    : display_(display),
      window_(window),
      frameWidth_(frameWidth),
      frameHeight_(frameHeight),
      windowWidth_(windowWidth),
      windowHeight_(windowHeight),
      resources_(std::make_unique<Resources>()) {
  Resources& r = *resources_;
  const int screen = DefaultScreen(display);
  XVisualInfo info{};
  // The frame travels as 24-bit true colour, whatever the window's depth.
  r.uploadVisual = XMatchVisualInfo(display, screen, 24, TrueColor, &info) ? info.visual : visual;
  const int uploadDepth = r.uploadVisual == visual ? depth : 24;
  r.converter = std::make_unique<PaletteConverter>(PixelLayout32{
      ShiftOf(r.uploadVisual->red_mask), ShiftOf(r.uploadVisual->green_mask), ShiftOf(r.uploadVisual->blue_mask), 0});

  int event = 0;
  int error = 0;
  r.render = XRenderQueryExtension(display, &event, &error) && XRenderFindVisualFormat(display, visual) != nullptr;
  const bool local = DisplayString(display)[0] == ':' || std::string_view(DisplayString(display)).starts_with("unix:");
  if (r.render && local && XShmQueryExtension(display)) {
    r.image = XShmCreateImage(display, r.uploadVisual, uploadDepth, ZPixmap, nullptr, &r.shm, frameWidth, frameHeight);
    if (r.image != nullptr) {
      r.shm.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(r.image->bytes_per_line) * frameHeight,
                           IPC_CREAT | 0600);
      void* address = r.shm.shmid >= 0 ? shmat(r.shm.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
      if (address != reinterpret_cast<void*>(-1)) {
        r.shm.shmaddr = r.image->data = static_cast<char*>(address);
        r.shm.readOnly = True;
        XSync(display, False);
        requestFailed = false;
        XErrorHandler previous = XSetErrorHandler(NoteFailure);
        XShmAttach(display, &r.shm);
        XSync(display, False);
        XSetErrorHandler(previous);
        r.usesShm = !requestFailed;
      }
      // Marked for removal now, so the segment goes with the last user
      // however the process ends.
      if (r.shm.shmid >= 0) shmctl(r.shm.shmid, IPC_RMID, nullptr);
      if (!r.usesShm) {
        if (r.shm.shmaddr != nullptr) shmdt(r.shm.shmaddr);
        r.image->data = nullptr;
        XDestroyImage(r.image);
        r.image = nullptr;
      }
    }
  }
  if (r.render) {
    if (r.image == nullptr) {
      r.image = XCreateImage(display, r.uploadVisual, uploadDepth, ZPixmap, 0, nullptr, frameWidth, frameHeight, 32, 0);
      if (r.image != nullptr) {
        r.plainPixels.assign(static_cast<std::size_t>(r.image->bytes_per_line) * frameHeight, 0);
        r.image->data = r.plainPixels.data();
      }
    }
    r.frame = XCreatePixmap(display, window, frameWidth, frameHeight, uploadDepth);
    r.frameGc = XCreateGC(display, r.frame, 0, nullptr);
    XRenderPictFormat* frameFormat = XRenderFindVisualFormat(display, r.uploadVisual);
    XRenderPictureAttributes pad{};
    pad.repeat = RepeatPad;
    r.framePicture = XRenderCreatePicture(display, r.frame, frameFormat, CPRepeat, &pad);
    r.windowPicture = XRenderCreatePicture(display, window, XRenderFindVisualFormat(display, visual), 0, nullptr);
  } else {
    r.windowGc = XCreateGC(display, window, 0, nullptr);
  }
  FitToWindow();
}

X11Presenter::~X11Presenter() {
  Resources& r = *resources_;
  if (r.enlargedPicture) XRenderFreePicture(display_, r.enlargedPicture);
  if (r.enlarged) XFreePixmap(display_, r.enlarged);
  if (r.windowPicture) XRenderFreePicture(display_, r.windowPicture);
  if (r.framePicture) XRenderFreePicture(display_, r.framePicture);
  if (r.frameGc) XFreeGC(display_, r.frameGc);
  if (r.frame) XFreePixmap(display_, r.frame);
  if (r.windowGc) XFreeGC(display_, r.windowGc);
  if (r.usesShm) {
    XShmDetach(display_, &r.shm);
    XSync(display_, False);  // the server lets go before the memory does
    shmdt(r.shm.shmaddr);
  }
  if (r.image != nullptr) {
    r.image->data = nullptr;  // not Xlib's to free
    XDestroyImage(r.image);
  }
  if (r.scaled != nullptr) {
    r.scaled->data = nullptr;
    XDestroyImage(r.scaled);
  }
  XFlush(display_);
}

void X11Presenter::FitToWindow() {
  Resources& r = *resources_;
  scale_ = desktop::FrameScaleFor(frameWidth_, frameHeight_, windowWidth_, windowHeight_);
  shown_ = false;
  damage_.Forget();
  if (r.enlargedPicture) XRenderFreePicture(display_, r.enlargedPicture);
  if (r.enlarged) XFreePixmap(display_, r.enlarged);
  r.enlargedPicture = 0;
  r.enlarged = 0;
  if (scale_.rect.width == 0) return;
  if (!r.render) {
    if (r.scaled != nullptr) {
      r.scaled->data = nullptr;
      XDestroyImage(r.scaled);
    }
    const int screen = DefaultScreen(display_);
    r.scaled = XCreateImage(display_, DefaultVisual(display_, screen), DefaultDepth(display_, screen), ZPixmap, 0,
                            nullptr, scale_.rect.width, scale_.rect.height, 32, 0);
    if (r.scaled != nullptr) {
      r.scaledPixels.assign(static_cast<std::size_t>(r.scaled->bytes_per_line) * scale_.rect.height, 0);
      r.scaled->data = r.scaledPixels.data();
    }
    return;
  }
  // Window pixel -> source pixel, each axis on its own (the rectangle's sides
  // are rounded apart).
  const int k = scale_.wholeFactor;
  const bool twoSteps = scale_.smooth && k > 1;
  if (twoSteps) {
    r.enlarged = XCreatePixmap(display_, window_, frameWidth_ * k, frameHeight_ * k, r.image->depth);
    XRenderPictureAttributes pad{};
    pad.repeat = RepeatPad;
    r.enlargedPicture = XRenderCreatePicture(display_, r.enlarged, XRenderFindVisualFormat(display_, r.uploadVisual),
                                             CPRepeat, &pad);
    XTransform repeat = Scaling(1.0 / k, 1.0 / k);
    XRenderSetPictureTransform(display_, r.framePicture, &repeat);
    XRenderSetPictureFilter(display_, r.framePicture, FilterNearest, nullptr, 0);
    XTransform reduce = Scaling(double(frameWidth_) * k / scale_.rect.width, double(frameHeight_) * k / scale_.rect.height);
    XRenderSetPictureTransform(display_, r.enlargedPicture, &reduce);
    XRenderSetPictureFilter(display_, r.enlargedPicture, FilterBilinear, nullptr, 0);
  } else {
    XTransform direct = Scaling(double(frameWidth_) / scale_.rect.width, double(frameHeight_) / scale_.rect.height);
    XRenderSetPictureTransform(display_, r.framePicture, &direct);
    XRenderSetPictureFilter(display_, r.framePicture, scale_.smooth ? FilterBilinear : FilterNearest, nullptr, 0);
  }
}

void X11Presenter::Resize(int windowWidth, int windowHeight) {
  if (windowWidth == windowWidth_ && windowHeight == windowHeight_) return;
  windowWidth_ = windowWidth;
  windowHeight_ = windowHeight;
  const bool hadFrame = shown_;
  FitToWindow();
  XClearWindow(display_, window_);  // the bars, in the window's background
  if (hadFrame && resources_->render) {
    Compose({0, 0, frameWidth_, frameHeight_});
    shown_ = true;
  }
  XFlush(display_);
}

void X11Presenter::Repaint() {
  if (!shown_ || !resources_->render) {
    damage_.Forget();
    return;
  }
  Compose({0, 0, frameWidth_, frameHeight_});
  XFlush(display_);
}

void X11Presenter::Present(const std::uint8_t* indices, int pitch, const PALETTEENTRY* palette) {
  Resources& r = *resources_;
  if (scale_.rect.width == 0) return;
  if (!r.render) {
    if (r.scaled == nullptr) return;
    desktop::BlitIndexedFrame(indices, frameWidth_, frameHeight_, pitch, palette, *r.converter,
                              reinterpret_cast<std::uint32_t*>(r.scaled->data), r.scaled->bytes_per_line,
                              {0, 0, scale_.rect.width, scale_.rect.height}, r.scratch);
    XPutImage(display_, window_, r.windowGc, r.scaled, 0, 0, scale_.rect.x, scale_.rect.y, scale_.rect.width,
              scale_.rect.height);
    XFlush(display_);
    return;
  }
  if (r.image == nullptr) return;
  if (r.uploadPending) {
    // The shared image is written again only once the server has read it:
    // by the time this round trip returns, it has (requests run in order).
    XSync(display_, False);
    r.uploadPending = false;
  }
  const auto& changed = damage_.Changed(indices, frameWidth_, frameHeight_, pitch, palette);
  auto* pixels = reinterpret_cast<std::uint32_t*>(r.image->data);
  const int stride = r.image->bytes_per_line / 4;
  for (const FrameRect& part : changed) {
    r.converter->Convert(indices + static_cast<std::ptrdiff_t>(part.y) * pitch + part.x, part.width, part.height,
                         pitch, palette, pixels + static_cast<std::ptrdiff_t>(part.y) * stride + part.x,
                         r.image->bytes_per_line);
    if (r.usesShm) {
      XShmPutImage(display_, r.frame, r.frameGc, r.image, part.x, part.y, part.x, part.y, part.width, part.height,
                   False);
    } else {
      XPutImage(display_, r.frame, r.frameGc, r.image, part.x, part.y, part.x, part.y, part.width, part.height);
    }
  }
  r.uploadPending = r.usesShm && !changed.empty();
  for (const FrameRect& part : changed) Compose(part);
  shown_ = true;
  XFlush(display_);
}

// Sends one changed part of the frame (in frame pixels) onto the window.
void X11Presenter::Compose(const FrameRect& changed) {
  Resources& r = *resources_;
  const FrameRect& rect = scale_.rect;
  // A smooth reduction mixes neighbours: a frame pixel more on every side.
  const int grow = scale_.smooth ? 1 : 0;
  const int left = std::max(0, changed.x - grow);
  const int top = std::max(0, changed.y - grow);
  const int right = std::min(frameWidth_, changed.x + changed.width + grow);
  const int bottom = std::min(frameHeight_, changed.y + changed.height + grow);
  // The window pixels whose centres fall in that part, with a pixel to spare.
  const double sx = double(rect.width) / frameWidth_;
  const double sy = double(rect.height) / frameHeight_;
  const int outLeft = std::max(0, int(std::floor(left * sx)) - grow);
  const int outTop = std::max(0, int(std::floor(top * sy)) - grow);
  const int outRight = std::min(rect.width, int(std::ceil(right * sx)) + grow);
  const int outBottom = std::min(rect.height, int(std::ceil(bottom * sy)) + grow);
  if (outRight <= outLeft || outBottom <= outTop) return;

  Picture source = r.framePicture;
  if (r.enlargedPicture) {
    const int k = scale_.wholeFactor;
    XRenderComposite(display_, PictOpSrc, r.framePicture, None, r.enlargedPicture, left * k, top * k, 0, 0,
                     left * k, top * k, (right - left) * k, (bottom - top) * k);
    source = r.enlargedPicture;
  }
  XRenderComposite(display_, PictOpSrc, source, None, r.windowPicture, outLeft, outTop, 0, 0, rect.x + outLeft,
                   rect.y + outTop, outRight - outLeft, outBottom - outTop);
}

}  // namespace platform::x11
