// The message box's top-level window as window managers and desktop tools
// see it.
#pragma once

#include "host/x11/x11_message_box.h"
#include "host/x11/x11_window_manager.h"

#include <X11/Xlib.h>

namespace platform::x11 {

struct MessageBoxLook {
  unsigned long background = 0;
};

// Creates (unmapped) the box's window of width x height (its picture's
// size, with no border: the picture has its own frame), centred on the owner or else on the
// screen, titled with the caption (WM_NAME, _NET_WM_NAME), a dialog of a
// fixed size that speaks the close protocol and is transient for the owner;
// over an owner no window manager handles (override-redirect) it is one too.
// 0 when the server would not make it. (Activation and the keyboard:
// x11_window_manager.h.)
Window CreateMessageBoxWindow(Display* display, int screen, const MessageBoxRequest& request,
                              int width, int height, const MessageBoxLook& look,
                              const DeleteWindowProtocol& deleteWindow);

}  // namespace platform::x11
