// Records what a program asks of the X server to show its frames, for
// bench/put_floor to send again: loaded into the program with LD_PRELOAD, it
// stands between the program and Xlib for the calls that carry or wait on
// pixels and writes one line for each to the file named by
// QUORVALIN_RECORD_PUTS (nothing when that is unset):
//
//   put T OFFSET BYTES_PER_LINE WIDTH HEIGHT SRC_X SRC_Y DST_X DST_Y CHANGED
//                     an XShmPutImage: its image's offset in the shared
//                     segment, the image's row length, the size of the
//                     part sent, where it is read and where it goes, and
//                     how many of its pixels differ from what the drawable
//                     showed there (-1 unless they are 32-bit pixels)
//   sync T            an XSync the program made
//   flush T           an XFlush the program made (the end of a frame)
//
// T is CLOCK_MONOTONIC in microseconds. What the drawable shows is kept
// here from the pixels sent to it (black before), so that the changed count
// is exact for a program that draws only through these requests on a black
// window. The program itself is not changed: every call goes on to Xlib as
// it came.
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstdint>
#include <cstring>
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
  long long Count(const XImage* image, int srcX, int srcY, int dstX, int dstY, int width, int height) {
    if (image->bits_per_pixel != 32 || dstX < 0 || dstY < 0 || srcX < 0 || srcY < 0) return -1;
    Reach(dstX + width, dstY + height);
    long long changed = 0;
    for (int y = 0; y < height; ++y) {
      const char* row = image->data + static_cast<std::ptrdiff_t>(srcY + y) * image->bytes_per_line;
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

}  // namespace

extern "C" {

Bool XShmPutImage(Display* display, Drawable drawable, GC gc, XImage* image, int srcX, int srcY, int dstX,
                  int dstY, unsigned int width, unsigned int height, Bool sendEvent) {
  using Put = Bool (*)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned, Bool);
  static const Put next = Next<Put>("XShmPutImage");
  const auto* segment = reinterpret_cast<const XShmSegmentInfo*>(image->obdata);
  const long long offset = segment != nullptr ? image->data - segment->shmaddr : -1;
  static Shadow shadow;
  const long long changed = Log::Get().Recording()
                                ? shadow.Count(image, srcX, srcY, dstX, dstY, static_cast<int>(width),
                                               static_cast<int>(height))
                                : -1;
  Log::Get().Line(false, "put %lld %lld %d %d %d %d %d %d %d %lld\n", NowUs(), offset, image->bytes_per_line,
                  static_cast<int>(width), static_cast<int>(height), srcX, srcY, dstX, dstY, changed);
  return next(display, drawable, gc, image, srcX, srcY, dstX, dstY, width, height, sendEvent);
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

}  // extern "C"
