// One CRTC set to another mode, or turned off, and nothing else: the
// screen keeps its size, so the root window gets no ConfigureNotify and
// only RandR tells of the change (xrandr sets the screen's size on every
// change it makes, even to the size it has).
//
//   crtc_mode MODE_NAME    the first output's CRTC to the mode of that name
//   crtc_mode off          that CRTC turned off
//
// The output is the screen's first connected one; its CRTC the one it has
// or, if none, the first it can use. Exits 0 once the server took it.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s MODE_NAME|off\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "crtc_mode: cannot open the display\n");
    return 1;
  }
  XRRScreenResources* resources = XRRGetScreenResources(display, DefaultRootWindow(display));
  if (resources == nullptr) {
    std::fprintf(stderr, "crtc_mode: no RandR resources\n");
    return 1;
  }
  RROutput output = None;
  RRCrtc crtc = None;
  for (int i = 0; i < resources->noutput && output == None; ++i) {
    XRROutputInfo* info = XRRGetOutputInfo(display, resources, resources->outputs[i]);
    if (info != nullptr && info->connection == RR_Connected) {
      output = resources->outputs[i];
      crtc = info->crtc != None ? info->crtc : (info->ncrtc > 0 ? info->crtcs[0] : None);
    }
    if (info != nullptr) XRRFreeOutputInfo(info);
  }
  RRMode mode = None;
  const bool off = std::strcmp(argv[1], "off") == 0;
  for (int i = 0; i < resources->nmode && !off; ++i)
    if (std::strcmp(resources->modes[i].name, argv[1]) == 0) mode = resources->modes[i].id;
  if (crtc == None || (!off && mode == None)) {
    std::fprintf(stderr, "crtc_mode: no connected output with a CRTC, or no mode %s\n", argv[1]);
    return 1;
  }
  const Status status = off ? XRRSetCrtcConfig(display, resources, crtc, CurrentTime, 0, 0, None, RR_Rotate_0,
                                               nullptr, 0)
                            : XRRSetCrtcConfig(display, resources, crtc, CurrentTime, 0, 0, mode, RR_Rotate_0,
                                               &output, 1);
  XRRFreeScreenResources(resources);
  XCloseDisplay(display);
  if (status != RRSetConfigSuccess) {
    std::fprintf(stderr, "crtc_mode: the server refused the configuration (%d)\n", status);
    return 1;
  }
  return 0;
}
