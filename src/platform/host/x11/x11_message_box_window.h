// The message box's top-level window as window managers and desktop tools
// see it, and the ways it asks for the keyboard.
#pragma once

#include "host/x11/x11_message_box.h"
#include "host/x11/x11_message_box_layout.h"

#include <X11/Xlib.h>

namespace platform::x11 {

struct MessageBoxLook {
  unsigned long background = 0;
  unsigned long border = 0;
};

// Creates (unmapped) the box's window, centred on the owner or else on the
// screen, titled with the caption (WM_NAME, _NET_WM_NAME), a dialog of a
// fixed size that speaks WM_DELETE_WINDOW and is transient for the owner.
// 0 when the server would not make it.
Window CreateMessageBoxWindow(Display* display, int screen, const MessageBoxRequest& request,
                              const MessageBoxLayout& layout, const MessageBoxLook& look, Atom wmDeleteWindow);

// Asks a window manager to bring the box up and give it the keyboard.
void AskForActivation(Display* display, int screen, Window box, Window owner);

// Gives the box the keyboard, once it is viewable (before that the server
// would refuse the request). Whether it was.
bool TakeFocus(Display* display, Window box);

}  // namespace platform::x11
