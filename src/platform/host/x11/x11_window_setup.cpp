#include "host/x11/x11_window_setup.h"

#include "host/picture/pixel_format.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstring>

namespace platform::x11 {

WindowSetup WindowSetup::For(Display* display) {
  WindowSetup setup;
  setup.display = display;
  Atoms& a = setup.atoms;
  const char* names[] = {"_NET_WM_NAME", "UTF8_STRING", "_NET_WM_PID", "_NET_WM_BYPASS_COMPOSITOR",
                         "_MOTIF_WM_HINTS"};
  Atom atoms[std::size(names)] = {};
  XInternAtoms(display, const_cast<char**>(names), static_cast<int>(std::size(names)), False, atoms);
  a = {atoms[0], atoms[1], atoms[2], atoms[3], atoms[4]};
  setup.deleteWindow = DeleteWindowProtocol::Of(display);

  const Window root = DefaultRootWindow(display);
  setup.windowManager = WindowManagerRuns(display, root);

  static const char kNoPixels[1] = {0};
  const Pixmap empty = XCreateBitmapFromData(display, root, kNoPixels, 1, 1);
  XColor black{};
  setup.hiddenCursor = XCreatePixmapCursor(display, empty, empty, &black, &black, 0, 0);
  XFreePixmap(display, empty);
  return setup;
}

void WindowSetup::Describe(Window window, const HostWindowRequest& request, bool takesInput, bool cover) {
  XStoreName(display, window, request.title);
  XChangeProperty(display, window, atoms.netWmName, atoms.utf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(request.title), static_cast<int>(std::strlen(request.title)));
  XClassHint classHint{};
  // Xlib takes non-const strings but only reads them.
  classHint.res_name = const_cast<char*>(cover ? "QuorvalinCover" : request.className);
  classHint.res_class = classHint.res_name;
  XSetClassHint(display, window, &classHint);
  XWMHints hints{};
  hints.flags = InputHint | StateHint;
  hints.input = takesInput ? True : False;
  hints.initial_state = NormalState;
  XSetWMHints(display, window, &hints);
  deleteWindow.AnnounceOn(display, window);
  const long pid = getpid();
  XChangeProperty(display, window, atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
}

Window WindowSetup::CreateTopLevel(const Monitor& place, const HostWindowRequest& request, bool covering,
                                   bool takesInput) {
  const int screen = DefaultScreen(display);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = BlackPixel(display, screen);
  attributes.border_pixel = BlackPixel(display, screen);
  attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                          ExposureMask | StructureNotifyMask | (takesInput ? FocusChangeMask : 0) |
                          (covering ? VisibilityChangeMask | ColormapChangeMask : 0);
  // A cover of the desktop is no window manager's to place, stack, decorate
  // or refuse: it stays where it is put, above every managed window, and
  // no other window's state changes for it.
  attributes.override_redirect = covering ? True : False;
  const Window window =
      XCreateWindow(display, DefaultRootWindow(display), place.x, place.y, static_cast<unsigned>(place.width),
                    static_cast<unsigned>(place.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWBackPixel | CWBorderPixel | CWEventMask | CWOverrideRedirect, &attributes);
  // The covers are no saver windows: tools that look for the saver's class
  // find the one window that shows the picture.
  Describe(window, request, takesInput, !takesInput);
  if (covering) {
    // A compositor shows it as it is, without redirecting it through itself.
    const long bypass = 1;
    XChangeProperty(display, window, atoms.netWmBypassCompositor, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&bypass), 1);
    return window;
  }
  XSizeHints size{};
  size.flags = USPosition | USSize | PPosition | PSize;
  size.x = place.x;
  size.y = place.y;
  size.width = place.width;
  size.height = place.height;
  XSetWMNormalHints(display, window, &size);
  // Borderless, as the platform's pop-up windows are.
  const long motif[5] = {2 /* decorations given */, 0, 0 /* none */, 0, 0};
  XChangeProperty(display, window, atoms.motifWmHints, atoms.motifWmHints, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(motif), 5);
  return window;
}

Window WindowSetup::CreateEmbedded(Window parent, const HostWindowRequest& request) {
  // Its size and its end are ours to follow; its input stays its own
  // program's (this adds to no one else's selection). Selected before its
  // size is read, so a change in between comes as an event.
  XSelectInput(display, parent, StructureNotifyMask);
  XWindowAttributes outer{};
  if (!XGetWindowAttributes(display, parent, &outer)) return 0;
  XSetWindowAttributes attributes{};
  attributes.background_pixel = 0;  // black in the true-colour visuals desktops use
  attributes.border_pixel = 0;
  attributes.colormap = outer.colormap;
  attributes.event_mask = ExposureMask | StructureNotifyMask;
  // On the root window itself (no window given to draw in), a child is a
  // top-level window that a window manager would frame and place: this one
  // is no business of a window manager's.
  attributes.override_redirect = parent == outer.root ? True : False;
  const int width = outer.width > 0 ? outer.width : 1;
  const int height = outer.height > 0 ? outer.height : 1;
  const Window window =
      XCreateWindow(display, parent, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                    outer.depth, InputOutput, outer.visual,
                    CWBackPixel | CWBorderPixel | CWColormap | CWEventMask | CWOverrideRedirect, &attributes);
  Describe(window, request, false, false);
  XSync(display, False);
  XWindowAttributes made{};
  if (!XGetWindowAttributes(display, window, &made)) return 0;
  return window;
}

unsigned long WindowSetup::PixelOf(unsigned red, unsigned green, unsigned blue) const {
  const Visual* visual = DefaultVisual(display, DefaultScreen(display));
  if (visual->c_class != TrueColor && visual->c_class != DirectColor)
    return red + green + blue > 3 * 127 ? WhitePixel(display, DefaultScreen(display))
                                        : BlackPixel(display, DefaultScreen(display));
  desktop::PixelFormat format;
  format.redMask = static_cast<std::uint32_t>(visual->red_mask);
  format.greenMask = static_cast<std::uint32_t>(visual->green_mask);
  format.blueMask = static_cast<std::uint32_t>(visual->blue_mask);
  return desktop::PixelOf(red, green, blue, format);
}

void WindowSetup::ShowCursor(Window window, bool visible) const {
  if (visible) {
    XUndefineCursor(display, window);
  } else {
    XDefineCursor(display, window, hiddenCursor);
  }
}

}  // namespace platform::x11
