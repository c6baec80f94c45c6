// Another client resizing a window over and over, as a broken or hostile
// program on the desktop may:
//
//   resize_storm WINDOW PER_SECOND
//
// Alternates WINDOW (hex 0x... or decimal) between its size at the start and
// three quarters of it, PER_SECOND times a second (0: as fast as the server
// takes them), each request sent at once. Prints "storming" on a line of
// its own once the first resizes have reached the server, and goes on until
// it is killed or the window is gone (then it exits with 0).
#include <X11/Xlib.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace {

int WindowGone(Display*, XErrorEvent*) { std::exit(0); }

long long NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s WINDOW PER_SECOND\n", argv[0]);
    return 2;
  }
  const Window window = std::strtoul(argv[1], nullptr, 0);
  const long perSecond = std::strtol(argv[2], nullptr, 10);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr || window == 0 || perSecond < 0) {
    std::fprintf(stderr, "resize_storm: no display, window or rate\n");
    return 1;
  }
  XSetErrorHandler(WindowGone);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes)) return 0;
  const unsigned sizes[2][2] = {{static_cast<unsigned>(attributes.width), static_cast<unsigned>(attributes.height)},
                                {static_cast<unsigned>(attributes.width * 3 / 4),
                                 static_cast<unsigned>(attributes.height * 3 / 4)}};
  const long long period = perSecond > 0 ? 1000000000LL / perSecond : 0;
  long long next = NowNs();
  for (long count = 1;; ++count) {
    const unsigned* size = sizes[count % 2];
    XResizeWindow(display, window, size[0], size[1]);
    XFlush(display);
    // Now and then a round trip, so the storm runs at the server's pace
    // rather than filling its socket.
    if (count % 50 == 0) XSync(display, False);
    if (count == 50) {
      std::printf("storming\n");
      std::fflush(stdout);
    }
    if (period == 0) continue;
    next += period;
    const long long wait = next - NowNs();
    if (wait > 0) {
      const timespec pause{static_cast<time_t>(wait / 1000000000LL), static_cast<long>(wait % 1000000000LL)};
      nanosleep(&pause, nullptr);
    }
  }
}
