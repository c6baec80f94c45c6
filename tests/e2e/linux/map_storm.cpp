// Another client putting a small window over the desktop and taking it away
// again, over and over, as a broken or hostile program may:
//
//   map_storm PER_SECOND
//
// Maps and unmaps a 64 x 64 override-redirect window at the top-left corner
// of the screen (no window manager stands between it and the server),
// PER_SECOND pairs a second, or as fast as the connection takes them with 0.
// Prints "storming" on a line of its own once the first pairs have reached
// the server, and goes on until it is killed.
#include <X11/Xlib.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace {

long long NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PER_SECOND\n", argv[0]);
    return 2;
  }
  const long perSecond = std::strtol(argv[1], nullptr, 10);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr || perSecond < 0) {
    std::fprintf(stderr, "map_storm: no display or rate\n");
    return 1;
  }
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = WhitePixel(display, DefaultScreen(display));
  const Window window =
      XCreateWindow(display, DefaultRootWindow(display), 0, 0, 64, 64, 0, CopyFromParent, InputOutput,
                    CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
  const long long period = perSecond > 0 ? 1000000000LL / perSecond : 0;
  long long next = NowNs();
  for (long count = 1;; ++count) {
    XMapRaised(display, window);
    XUnmapWindow(display, window);
    XFlush(display);
    if (count == 50) {
      XSync(display, False);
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
