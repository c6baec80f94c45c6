// The X server's own screen saver, as a test watches and drives it:
//
//   server_saver state   prints "on", "off" or "disabled" (MIT-SCREEN-SAVER)
//   server_saver own     turns the server's saver on while this client holds
//                        the server: a window another client named for it
//                        (XScreenSaverSetAttributes) cannot be shown then, so
//                        the server shows its own, over every window; prints
//                        the state it is in then
//
// Exits 1 when the display or the extension is missing.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <cstdio>
#include <cstring>

namespace {

const char* StateOf(Display* display) {
  XScreenSaverInfo info{};
  if (!XScreenSaverQueryInfo(display, DefaultRootWindow(display), &info)) return nullptr;
  switch (info.state) {
    case ScreenSaverOn:
      return "on";
    case ScreenSaverOff:
      return "off";
    default:
      return "disabled";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || (std::strcmp(argv[1], "state") != 0 && std::strcmp(argv[1], "own") != 0)) {
    std::fprintf(stderr, "usage: %s state|own\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  int event = 0, error = 0;
  if (display == nullptr || !XScreenSaverQueryExtension(display, &event, &error)) {
    std::fprintf(stderr, "server_saver: no display, or no MIT-SCREEN-SAVER\n");
    return 1;
  }
  const bool own = std::strcmp(argv[1], "own") == 0;
  if (own) {
    XGrabServer(display);
    XForceScreenSaver(display, ScreenSaverActive);
  }
  // Read while the server is still held: once let go, another client may
  // turn the saver off at once.
  const char* state = StateOf(display);
  if (own) {
    XUngrabServer(display);
    XSync(display, False);
  }
  std::printf("%s\n", state != nullptr ? state : "unknown");
  XCloseDisplay(display);
  return state != nullptr ? 0 : 1;
}
