// How X keys become the platform's key codes. Pure functions over X's key
// numbers: no display needed.
#pragma once

#include <windows.h>

#include "host/host.h"

namespace platform::x11 {

struct PlatformKey {
  UINT virtualKey = 0;       // VK_*; 0 for a key the platform has no code for
  UINT scanCode = 0;         // the PC keyboard's (set 1) code of that key position
  bool extendedKey = false;  // the key sends the 0xE0 prefix (right Ctrl, arrows, ...)
};

// The platform's key for an X key event. keycode is the server's key number
// (evdev numbering: the Linux input code + 8, as every current X server
// uses); keysym is the key's unshifted symbol in the current layout (group
// 0, level 0). Letters follow the layout (the key that types 'q' is 'Q'
// wherever it sits), and so do the media, browser and launch keys
// (x11_key_symbols.h); every other key, digits included, is known by its
// position, as the platform's keyboard driver does. Both Shift keys are
// VK_SHIFT, both Ctrl keys VK_CONTROL, both Alt keys VK_MENU (AltGr, which
// the platform sends as two keys, is the event translator's: x11_events.h).
// Keys without a platform code give virtualKey 0.
PlatformKey PlatformKeyFor(unsigned keycode, unsigned long keysym);

// Whether the platform sends the key as a system key (WM_SYSKEYDOWN and
// WM_SYSKEYUP rather than WM_KEYDOWN and WM_KEYUP): F10, Alt itself, and any
// key while Alt is held; never while Ctrl is held too.
bool IsSystemKey(UINT virtualKey, bool altHeld, bool ctrlHeld);

}  // namespace platform::x11
