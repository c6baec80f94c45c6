/*
 * Reads the command line for a window to draw in. WindowNumber turns an ID into a number or
 * refuses it, and DrawTargetOf scans the arguments and keeps both the outcome and the text for
 * messages.
 */
#include "host/desktop/draw_target.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace platform::desktop {
namespace {

// A window number as these programs write it; false for anything else
// (empty, trailing characters, out of range, zero).
bool WindowNumber(const char* text, unsigned long& window) {
  if (text == nullptr) return false;
  while (*text == ' ') ++text;
  // strtoull would accept a sign and wrap a negative number round, so signs are refused before it
  // runs.
  if (*text == '\0' || *text == '-' || *text == '+') return false;
  errno = 0;
  char* end = nullptr;
  // Base 0 lets the prefix choose: 0x1f is 31, 31 is decimal, and a leading 0 means octal, so 010
  // gives 8.
  const unsigned long long value = std::strtoull(text, &end, 0);
  while (end != nullptr && *end == ' ') ++end;
  if (errno != 0 || end == text || *end != '\0' || value == 0 || value > 0xFFFFFFFFull) return false;
  window = static_cast<unsigned long>(value);
  return true;
}

}  // namespace

DrawTarget DrawTargetOf(int argc, const char* const* argv, const char* xscreensaverWindow) {
  DrawTarget target;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg == nullptr) continue;
    const char* value = nullptr;
    if (std::strcmp(arg, "--window-id") == 0 || std::strcmp(arg, "-window-id") == 0) {
      value = i + 1 < argc ? argv[i + 1] : nullptr;
    } else if (std::strncmp(arg, "--window-id=", 12) == 0) {
      value = arg + 12;
    } else if (std::strcmp(arg, "--root") == 0 || std::strcmp(arg, "-root") == 0) {
      target.given = true;
      if (xscreensaverWindow != nullptr && *xscreensaverWindow != '\0') {
        target.text = xscreensaverWindow;
        target.valid = WindowNumber(xscreensaverWindow, target.window);
        if (!target.valid) target.window = 0;
      }
      // The scan goes on after a root option, so a later window ID replaces its result, while the
      // first window ID ends the scan.
      continue;
    } else {
      continue;
    }
    target.given = true;
    target.window = 0;
    target.text = value;
    target.valid = WindowNumber(value, target.window);
    if (!target.valid) target.window = 0;
    return target;
  }
  return target;
}

}  // namespace platform::desktop
