// Records what a program asks of the X server to show its frames, for
// bench/put_floor to send again: loaded into the program with LD_PRELOAD, it
// stands between the program and Xlib for the calls that carry or wait on
// pixels and writes one line for each to the file named by
// QUORVALIN_RECORD_PUTS (nothing when that is unset):
//
//   put T OFFSET BYTES_PER_LINE WIDTH HEIGHT SRC_X SRC_Y DST_X DST_Y
//                     an XShmPutImage: its image's offset in the shared
//                     segment, the image's row length, the size of the
//                     part sent, where it is read and where it goes
//   sync T            an XSync the program made
//   flush T           an XFlush the program made (the end of a frame)
//
// T is CLOCK_MONOTONIC in microseconds. The program itself is not changed:
// every call goes on to Xlib as it came.
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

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
  Log::Get().Line(false, "put %lld %lld %d %d %d %d %d %d %d\n", NowUs(), offset, image->bytes_per_line,
                  static_cast<int>(width), static_cast<int>(height), srcX, srcY, dstX, dstY);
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
