// The platform's modal message box on X: a small top-level window titled
// with the caption that shows the layer's own picture of the box
// (host/message_box/message_box.h: the caption again on its strip, the
// text, one OK button) and answers as that picture's rule says: Return,
// Enter, Space, Escape, a click on OK and the window manager's close button.
#pragma once

#include <windows.h>

#include <X11/Xlib.h>

namespace platform::x11 {

struct MessageBoxRequest {
  const char* text = "";
  const char* caption = "";
  UINT style = 0;      // MB_* icon bits; the box may show an icon for them
  Window owner = 0;    // a window of ours the box belongs to (transient for), or 0
};

// Shows the box on the display and waits until it is answered. While it
// waits it also watches interruptFd (when >= 0): once that descriptor is
// readable the box is taken down at once and 0 is returned, without reading
// the descriptor (the caller's signal pipe). Returns IDOK when answered, 0
// when the box could not be made or was interrupted; with no font to draw
// it, it writes the one line that says so on stderr, shows no window and
// returns 0. Events of other
// windows that arrive meanwhile are put back in Xlib's queue in order
// (XPutBackEvent is LIFO: keep them and put them back in reverse), so the
// caller still sees them. The box is centred on the owner, or else on the
// screen, keeps the keyboard focus while shown, and is destroyed before the
// call returns.
int ShowMessageBox(Display* display, const MessageBoxRequest& request, int interruptFd);

}  // namespace platform::x11
