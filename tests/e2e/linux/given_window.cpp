// A window of "another program" for the savers to draw in, as a screen
// saver's host program gives one (its full-screen window, or a settings
// preview pane):
//
//   given_window WIDTH HEIGHT X Y [COLOUR]
//
// Makes a window of that size and place (override-redirect, so no window
// manager moves it), painted COLOUR (an X colour name, default "gray40"),
// maps it, prints its id as 0x... on a line of its own once it is viewable,
// and then reports the input it gets, one line each ("key", "button"),
// until its connection or its process ends.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s WIDTH HEIGHT X Y [COLOUR]\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "given_window: cannot open the display\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  XColor colour{};
  XColor exact{};
  const char* name = argc > 5 ? argv[5] : "gray40";
  if (!XAllocNamedColor(display, DefaultColormap(display, screen), name, &colour, &exact)) {
    std::fprintf(stderr, "given_window: no colour %s\n", name);
    return 1;
  }
  XSetWindowAttributes attributes{};
  attributes.background_pixel = colour.pixel;
  attributes.override_redirect = True;
  attributes.event_mask = KeyPressMask | ButtonPressMask | StructureNotifyMask;
  const Window window = XCreateWindow(
      display, DefaultRootWindow(display), std::atoi(argv[3]), std::atoi(argv[4]),
      static_cast<unsigned>(std::atoi(argv[1])), static_cast<unsigned>(std::atoi(argv[2])), 0, CopyFromParent,
      InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect | CWEventMask, &attributes);
  XStoreName(display, window, "quorvalin-e2e-given");
  XMapRaised(display, window);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify) break;
  }
  std::printf("0x%lx\n", window);
  std::fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == KeyPress) std::printf("key\n");
    if (event.type == ButtonPress) std::printf("button\n");
    std::fflush(stdout);
  }
}
