// The host on an X display, over plain Xlib: a window over the desktop is
// one no window manager handles, over the primary monitor and above every
// other window, with black covers on every other monitor (following RandR's
// changes of the screen, x11_screen_changes.h), keyboard and pointer
// grabbed while it shows and the focus given back afterwards
// (x11_grabs.h), the server's own screen saver kept from covering it
// (x11_server_saver.h); input from all of them, the frame scaled by the
// server (x11_presenter.h), message boxes of our own (x11_message_box.h),
// and the window directory in the user's private folder
// (window_directory.h). Other windows are ordinary managed ones.
//
// Given a window of another program to draw in (draw_target.h), a window
// covering the desktop becomes a child of that window that follows its
// size; it takes no input and never the focus (the other program owns both
// and ends the saver with a signal), and the desktop's size is that
// window's size (x11_given_window.h). A window id that is no window number, or names no window,
// is refused: OpenWindow says so in one line on standard error and makes no
// window.
//
// A burst of new sizes (a window dragged, or resized by another client in a
// loop) is acted on once, with its last size; a close signal is looked at
// between any two events.
//
// The display is opened on the first call that needs it; when it cannot be
// opened the host says so once on standard error, and then opens no window
// and shows no box. When the display's connection breaks (the server
// ended), the process ends at once with 0: nothing of it can be shown or
// given back any more, and the kernel drops what it holds.
//
// What must work is checked where it is asked for (x11_checked_requests.h):
// the window's creation, the colours of the window's visual and the first
// frame (refused through shared memory, it goes in plain requests). When
// the display cannot show the saver at all, the host says why in one line
// on standard error and the process ends with 0. Other X errors are said on
// standard error once for each kind, but for those a desktop causes by its
// nature (a window of another program gone, the focus given to a window not
// yet viewable).
//
// From its creation on, SIGTERM, SIGINT and SIGHUP arrive as the desktop's
// close request (an InputEvent::CloseRequest with window 0) and end a wait
// for input or a message box at once (x11_event_pump.h).
#pragma once

#include "host/desktop/draw_target.h"
#include "host/host.h"

#include <X11/Xlib.h>

#include <memory>
#include <string>

namespace platform::x11 {

// From now on a broken connection to any X display ends the process with 0
// (see above); for a connection made before the host exists.
void EndOnConnectionLoss();

// displayName: the X display to use ("" or null: $DISPLAY); connection: a
// connection to it already open, which the host takes over, or null for the
// host to open its own when it first needs one;
// noDisplay: without a connection, why there is no display, said instead
// of opening one (the start-up found none).
std::unique_ptr<Host> CreateX11Host(const char* displayName, desktop::DrawTarget target,
                                    Display* connection = nullptr, std::string noDisplay = "");

}  // namespace platform::x11
