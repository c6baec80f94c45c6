/*
 * Works out where a message box goes, creates its window and leaves it unmapped. The owner's
 * rectangle, or the whole screen where there is none, gives the position, and the owner's
 * override-redirect flag passes to the box. Title, class, close protocol, type, size and input
 * hints follow as properties, all set before the caller can map the window, since window managers
 * read them at mapping.
 */
#include "host/x11/x11_message_box_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>

namespace platform::x11 {
namespace {

// Replaces the whole property with the text in 8-bit units; the length leaves out the terminating
// zero, so an empty text gives a property of no bytes.
void SetText(Display* display, Window box, const char* property, const char* type, const char* text) {
  XChangeProperty(display, box, XInternAtom(display, property, False), XInternAtom(display, type, False), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(text), static_cast<int>(std::strlen(text)));
}

// The owner's rectangle on its root window; false when the owner is no
// window (any more).
bool OwnerArea(Display* display, Window owner, int& x, int& y, int& width, int& height, bool& unmanaged) {
  if (owner == 0) return false;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, owner, &attributes)) return false;
  unmanaged = attributes.override_redirect;
  Window child = 0;
  // The attributes' own x and y count from the parent, which may be a window manager's frame, so
  // the owner's corner is translated to the root instead.
  if (!XTranslateCoordinates(display, owner, attributes.root, 0, 0, &x, &y, &child)) return false;
  width = attributes.width;
  height = attributes.height;
  return true;
}

}  // namespace

Window CreateMessageBoxWindow(Display* display, int screen, const MessageBoxRequest& request,
                              int width, int height, const MessageBoxLook& look,
                              const DeleteWindowProtocol& deleteWindow) {
  const int screenWidth = DisplayWidth(display, screen);
  const int screenHeight = DisplayHeight(display, screen);
  int areaX = 0, areaY = 0, areaWidth = screenWidth, areaHeight = screenHeight;
  bool unmanaged = false;
  if (!OwnerArea(display, request.owner, areaX, areaY, areaWidth, areaHeight, unmanaged)) {
    areaX = areaY = 0;
    areaWidth = screenWidth;
    areaHeight = screenHeight;
  }
  // Centred, yet kept on the screen when the owner hangs off its edge.
  const int x = std::clamp(areaX + (areaWidth - width) / 2, 0, std::max(0, screenWidth - width));
  // On a screen 1080 high, an owner at 900 with height 300 and a box of 200 give 950, which
  // becomes 880. A box taller than the screen starts at 0: the max keeps clamp's upper bound from
  // falling below its lower one.
  const int y = std::clamp(areaY + (areaHeight - height) / 2, 0, std::max(0, screenHeight - height));

  XSetWindowAttributes attributes{};
  attributes.background_pixel = look.background;
  attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                          StructureNotifyMask | FocusChangeMask;
  // An owner no window manager handles lies above every managed window: a
  // box the window manager stacked would show beneath it.
  attributes.override_redirect = unmanaged ? True : False;
  // Depth and visual come from the root window, so the background must be a pixel value of that
  // visual.
  const Window box = XCreateWindow(display, RootWindow(display, screen), x, y, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 0, CopyFromParent, InputOutput,
                                   CopyFromParent, CWBackPixel | CWEventMask | CWOverrideRedirect, &attributes);
  if (box == 0) return 0;

  // The caption's bytes as they are, under both names: tools that read
  // WM_NAME and those that read _NET_WM_NAME find the same title.
  const char* caption = request.caption ? request.caption : "";
  SetText(display, box, "WM_NAME", "STRING", caption);
  SetText(display, box, "_NET_WM_NAME", "UTF8_STRING", caption);
  SetText(display, box, "WM_ICON_NAME", "STRING", caption);
  SetText(display, box, "_NET_WM_ICON_NAME", "UTF8_STRING", caption);

  char resName[] = "quorvalin";
  char resClass[] = "Quorvalin";
  XClassHint classHint{resName, resClass};
  XSetClassHint(display, box, &classHint);

  deleteWindow.AnnounceOn(display, box);
  if (request.owner != 0) XSetTransientForHint(display, box, request.owner);

  // Xlib reads format 32 data as an array of longs, even where a long has 64 bits; an Atom is an
  // unsigned long, so its address can be passed as it is.
  const Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  XChangeProperty(display, box, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&dialog), 1);

  XSizeHints size{};
  size.flags = PPosition | PSize | PMinSize | PMaxSize;
  size.x = x;
  size.y = y;
  // Equal minimum and maximum are what fix the size.
  size.width = size.min_width = size.max_width = width;
  size.height = size.min_height = size.max_height = height;
  XSetWMNormalHints(display, box, &size);

  XWMHints hints{};
  hints.flags = InputHint | StateHint;
  hints.input = True;
  hints.initial_state = NormalState;
  XSetWMHints(display, box, &hints);
  return box;
}

}  // namespace platform::x11
