// Where the saver is to draw, from the conventions of the programs that run
// screen savers on Linux desktops:
//
//   --root, -root          in the window named by XSCREENSAVER_WINDOW (as
//                          XScreenSaver and xsecurelock start their savers;
//                          hex "0x..." or decimal), else on the root window
//   --window-id ID,        in window ID (XScreenSaver's settings preview):
//   -window-id ID,         hex "0x..." or decimal
//   --window-id=ID
//
// An ID that is no window number (empty, missing, 0, negative, trailing
// characters, beyond 32 bits) leaves the target given but not valid: the host
// then draws nowhere rather than on the whole screen.
//
// Any other command line: on its own, full screen. The arguments stay part
// of the command-line tail WinMain sees; to the saver they are just a tail
// that runs it.
#pragma once

namespace platform::desktop {

struct DrawTarget {
  bool given = false;        // draw in a window of another program
  unsigned long window = 0;  // that window; 0 with given: the root window
  bool valid = true;         // false: an ID was given but is no window number
  const char* text = nullptr;  // the ID as given (null when missing), for messages
};

DrawTarget DrawTargetOf(int argc, const char* const* argv, const char* xscreensaverWindow);

}  // namespace platform::desktop
