// Records what a program asks of the X server to show its frames, for
// bench/put_floor to send again: loaded into the program with LD_PRELOAD, it
// stands between the program and Xlib (and XCB, which the program may use
// for the same requests) for the calls that carry or wait on pixels and
// writes one line for each to the file named by QUORVALIN_RECORD_PUTS
// (nothing when that is unset):
//
//   put T OFFSET BYTES_PER_LINE WIDTH HEIGHT SRC_X SRC_Y DST_X DST_Y CHANGED
//                     a shared-memory put (XShmPutImage, xcb_shm_put_image):
//                     its image's offset in the shared segment, the image's
//                     row length, the size of the part sent, where it is
//                     read and where it goes, and how many of its pixels
//                     differ from what the drawable showed there (-1 unless
//                     they are 32-bit pixels)
//   sync T            an XSync the program made
//   flush T           an XFlush or xcb_flush the program made (the end of a
//                     frame)
//
// T is CLOCK_MONOTONIC in microseconds. What the drawable shows is kept
// here from the pixels sent to it (black before), so that the changed count
// is exact for a program that draws only through these requests on a black
// window. The program itself is not changed: every call goes on to Xlib as
// it came.
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <xcb/shm.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

long long NowUs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

// The log, opened on first use; one line at a time, whole lines flushed at
// each XFlush so that a program ended by a signal leaves whole frames.
class Log {
 public:
  static Log& Get() {
    static Log log;
    return log;
  }
  bool Recording() const { return file_ != nullptr; }
  template <typename... Args>
  void Line(bool flush, const char* format, Args... args) {
    if (file_ == nullptr) return;
    std::lock_guard<std::mutex> lock(mutex_);
    std::fprintf(file_, format, args...);
    if (flush) std::fflush(file_);
  }

 private:
  Log() {
    const char* path = std::getenv("QUORVALIN_RECORD_PUTS");
    if (path != nullptr && *path != '\0') file_ = std::fopen(path, "w");
  }
  std::FILE* file_ = nullptr;
  std::mutex mutex_;
};

// What the drawable shows, from the pixels sent to it: rows as wide as the
// widest put reached, grown as needed.
class Shadow {
 public:
  // The pixels of the image's part that differ from those shown there;
  // they are shown from now on.
  long long Count(const char* data, int bytesPerLine, int bitsPerPixel, int srcX, int srcY, int dstX, int dstY,
                  int width, int height) {
    if (data == nullptr || bitsPerPixel != 32 || dstX < 0 || dstY < 0 || srcX < 0 || srcY < 0) return -1;
    Reach(dstX + width, dstY + height);
    long long changed = 0;
    for (int y = 0; y < height; ++y) {
      const char* row = data + static_cast<std::ptrdiff_t>(srcY + y) * bytesPerLine;
      std::uint32_t* shown = pixels_.data() + static_cast<std::size_t>(dstY + y) * width_ + dstX;
      for (int x = 0; x < width; ++x) {
        std::uint32_t sent = 0;
        std::memcpy(&sent, row + static_cast<std::ptrdiff_t>(srcX + x) * 4, 4);
        changed += (sent & 0xFFFFFF) != (shown[x] & 0xFFFFFF);
        shown[x] = sent;
      }
    }
    return changed;
  }

 private:
  void Reach(int width, int height) {
    if (width <= width_ && height <= height_) return;
    const int w = width > width_ ? width : width_;
    const int h = height > height_ ? height : height_;
    std::vector<std::uint32_t> grown(static_cast<std::size_t>(w) * h, 0);
    for (int y = 0; y < height_; ++y)
      std::memcpy(grown.data() + static_cast<std::size_t>(y) * w, pixels_.data() + static_cast<std::size_t>(y) * width_,
                  static_cast<std::size_t>(width_) * 4);
    pixels_.swap(grown);
    width_ = w;
    height_ = h;
  }

  std::vector<std::uint32_t> pixels_;
  int width_ = 0;
  int height_ = 0;
};

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

Shadow& TheShadow() {
  static Shadow shadow;
  return shadow;
}

void RecordPut(long long offset, const char* data, int bytesPerLine, int bitsPerPixel, int srcX, int srcY, int dstX,
               int dstY, int width, int height) {
  const long long changed =
      Log::Get().Recording()
          ? TheShadow().Count(data, bytesPerLine, bitsPerPixel, srcX, srcY, dstX, dstY, width, height)
          : -1;
  Log::Get().Line(false, "put %lld %lld %d %d %d %d %d %d %d %lld\n", NowUs(), offset, bytesPerLine, width, height,
                  srcX, srcY, dstX, dstY, changed);
}

// What this process can read of each segment put from through XCB, by the
// server's name for it: a memory file is mapped here once more.
struct SegmentView {
  const char* data = nullptr;
  std::size_t bytes = 0;
};
std::map<std::uint32_t, SegmentView>& XcbSegments() {
  static std::map<std::uint32_t, SegmentView> segments;
  return segments;
}

// The server's layout of a ZPixmap row of width pixels at depth, from the
// pixmap formats it announced; 0 bits a pixel for a depth it has none of.
struct RowLayout {
  int bitsPerPixel = 0;
  int bytesPerLine = -1;
};
RowLayout ZPixmapRow(xcb_connection_t* connection, int depth, int width) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem > 0; xcb_format_next(&formats)) {
    if (formats.data->depth != depth) continue;
    const int bits = formats.data->bits_per_pixel;
    const int pad = formats.data->scanline_pad;
    return {bits, static_cast<int>((static_cast<long long>(width) * bits + pad - 1) / pad * pad / 8)};
  }
  return {};
}

}  // namespace

extern "C" {

Bool XShmPutImage(Display* display, Drawable drawable, GC gc, XImage* image, int srcX, int srcY, int dstX,
                  int dstY, unsigned int width, unsigned int height, Bool sendEvent) {
  using Put = Bool (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned, Bool);
  static const Put next = Next<Put>("XShmPutImage");
  const auto* segment = reinterpret_cast<const XShmSegmentInfo*>(image->obdata);
  const long long offset = segment != nullptr ? image->data - segment->shmaddr : -1;
  RecordPut(offset, image->data, image->bytes_per_line, image->bits_per_pixel, srcX, srcY, dstX, dstY,
            static_cast<int>(width), static_cast<int>(height));
  return next(display, drawable, gc, image, srcX, srcY, dstX, dstY, width, height, sendEvent);
}

Bool XShmAttach(Display* display, XShmSegmentInfo* segment) {
  using Attach = Bool (*)(Display*, XShmSegmentInfo*);
  static const Attach next = Next<Attach>("XShmAttach");
  const Bool attached = next(display, segment);
  shmid_ds status{};
  if (Log::Get().Recording() && shmctl(segment->shmid, IPC_STAT, &status) == 0)
    XcbSegments()[static_cast<std::uint32_t>(segment->shmseg)] = {segment->shmaddr, status.shm_segsz};
  return attached;
}

xcb_void_cookie_t xcb_shm_attach_fd_checked(xcb_connection_t* connection, xcb_shm_seg_t id, int32_t fd,
                                            uint8_t readOnly) {
  using Attach = xcb_void_cookie_t (*)(xcb_connection_t*, xcb_shm_seg_t, int32_t, uint8_t);
  static const Attach next = Next<Attach>("xcb_shm_attach_fd_checked");
  // Mapped before the connection takes (and closes) the descriptor.
  struct stat file {};
  if (Log::Get().Recording() && fstat(fd, &file) == 0 && file.st_size > 0) {
    void* view = mmap(nullptr, static_cast<std::size_t>(file.st_size), PROT_READ, MAP_SHARED, fd, 0);
    if (view != MAP_FAILED) XcbSegments()[id] = {static_cast<const char*>(view), static_cast<std::size_t>(file.st_size)};
  }
  return next(connection, id, fd, readOnly);
}

xcb_void_cookie_t xcb_shm_put_image(xcb_connection_t* connection, xcb_drawable_t drawable, xcb_gcontext_t gc,
                                    uint16_t totalWidth, uint16_t totalHeight, uint16_t srcX, uint16_t srcY,
                                    uint16_t width, uint16_t height, int16_t dstX, int16_t dstY, uint8_t depth,
                                    uint8_t format, uint8_t sendEvent, xcb_shm_seg_t segment, uint32_t offset) {
  using Put = xcb_void_cookie_t (*)(xcb_connection_t*, xcb_drawable_t, xcb_gcontext_t, uint16_t, uint16_t, uint16_t,
                                    uint16_t, uint16_t, uint16_t, int16_t, int16_t, uint8_t, uint8_t, uint8_t,
                                    xcb_shm_seg_t, uint32_t);
  static const Put next = Next<Put>("xcb_shm_put_image");
  const RowLayout row = format == XCB_IMAGE_FORMAT_Z_PIXMAP ? ZPixmapRow(connection, depth, totalWidth) : RowLayout{};
  // Read only where the whole image lies in the segment as this process sees it.
  const auto found = XcbSegments().find(segment);
  const char* data = nullptr;
  if (found != XcbSegments().end() && row.bytesPerLine > 0 &&
      std::uint64_t{offset} + std::uint64_t{totalHeight} * static_cast<std::uint64_t>(row.bytesPerLine) <=
          found->second.bytes)
    data = found->second.data + offset;
  RecordPut(offset, data, row.bytesPerLine, row.bitsPerPixel, srcX, srcY, dstX, dstY, width, height);
  return next(connection, drawable, gc, totalWidth, totalHeight, srcX, srcY, width, height, dstX, dstY, depth, format,
              sendEvent, segment, offset);
}

int XSync(Display* display, Bool discard) {
  using Sync = int (*)(Display*, Bool);
  static const Sync next = Next<Sync>("XSync");
  Log::Get().Line(false, "sync %lld\n", NowUs());
  return next(display, discard);
}

int XFlush(Display* display) {
  using Flush = int (*)(Display*);
  static const Flush next = Next<Flush>("XFlush");
  Log::Get().Line(true, "flush %lld\n", NowUs());
  return next(display);
}

int xcb_flush(xcb_connection_t* connection) {
  using Flush = int (*)(xcb_connection_t*);
  static const Flush next = Next<Flush>("xcb_flush");
  Log::Get().Line(true, "flush %lld\n", NowUs());
  return next(connection);
}

}  // extern "C"
