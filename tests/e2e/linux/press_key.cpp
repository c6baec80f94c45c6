// A key pressed and let go as the keyboard would (XTEST), for measuring how
// soon a program answers it:
//
//   press_key KEYSYM
//
// Prints, on one line, two readings of the monotonic clock (CLOCK_MONOTONIC,
// nanoseconds): just before the press is sent, and once a round trip after
// it is back, that is when the server has taken the press and sent it on.
// Then lets the key go and exits with 0; with 1 when the server has no key
// for the symbol or no XTEST.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <time.h>

#include <cstdio>

namespace {

long long NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s KEYSYM\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  int event = 0, error = 0, major = 0, minor = 0;
  if (display == nullptr || !XTestQueryExtension(display, &event, &error, &major, &minor)) {
    std::fprintf(stderr, "press_key: no display with XTEST\n");
    return 1;
  }
  const KeyCode key = XKeysymToKeycode(display, XStringToKeysym(argv[1]));
  if (key == 0) {
    std::fprintf(stderr, "press_key: no key for %s\n", argv[1]);
    return 1;
  }
  const long long sent = NowNs();
  XTestFakeKeyEvent(display, key, True, CurrentTime);
  XSync(display, False);
  const long long taken = NowNs();
  std::printf("%lld %lld\n", sent, taken);
  std::fflush(stdout);
  XTestFakeKeyEvent(display, key, False, CurrentTime);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
