// The real host: windows on the desktop, input from the keyboard and mouse,
// message boxes and full-screen frames through SDL2, and the directory of
// saver windows shared by this user's processes.
//
// The start-up calls CreateSdlHost once and installs the result. SDL itself
// starts lazily, on the first call that needs the display; when there is no
// display at all the host says so once on standard error, and then opens no
// window and shows no box (OpenWindow and ShowMessageBox return 0). A box
// that cannot be shown on a display that exists is reported there too, and
// so is a window the display gives no pixels to draw in (on Wayland they
// come through a GL renderer): OpenWindow then returns 0, as a window that
// shows nothing and gets no input is no window.
//
// While one of its windows is open, SIGTERM, SIGINT and SIGHUP arrive as the
// desktop's close request (an InputEvent::CloseRequest with window 0) instead
// of ending the process, so the program closes through its own path.
#pragma once

#include "host/host.h"

#include <memory>

namespace platform {
std::unique_ptr<Host> CreateSdlHost();
}  // namespace platform
