// How a desktop's keys become the platform's key codes, for every desktop
// host: X and Wayland number keys alike (the Linux input code + 8, evdev,
// which X servers and xkbcommon both use) and name their symbols alike (X's
// keysyms are xkbcommon's). Pure functions: no display needed.
#pragma once

#include <windows.h>

#include "host/host.h"

namespace platform::desktop {

struct PlatformKey {
  UINT virtualKey = 0;       // VK_*; 0 for a key the platform has no code for
  UINT scanCode = 0;         // the PC keyboard's (set 1) code of that key position
  bool extendedKey = false;  // the key sends the 0xE0 prefix (right Ctrl, arrows, ...)
};

// The platform's key for a key event. keycode is the desktop's key number
// (evdev numbering: the Linux input code + 8, as every current X server and
// xkbcommon use); keysym is the key's unshifted symbol in the current layout (group
// 0, level 0; 0 where no layout is known, as on a keyboard without a
// keymap: the key is then known by its position alone). Letters follow the layout (the key that types 'q' is 'Q'
// wherever it sits); every other key, digits included, is known by its
// position, as the platform's keyboard driver does. Both Shift keys are
// VK_SHIFT, both Ctrl keys VK_CONTROL, both Alt keys (and AltGr) VK_MENU.
// Keys without a platform code give virtualKey 0.
PlatformKey PlatformKeyFor(unsigned keycode, unsigned long keysym);

// Whether the platform sends the key as a system key (WM_SYSKEYDOWN and
// WM_SYSKEYUP rather than WM_KEYDOWN and WM_KEYUP): F10, Alt itself, and any
// key while Alt is held; never while Ctrl is held too.
bool IsSystemKey(UINT virtualKey, bool altHeld, bool ctrlHeld);

}  // namespace platform::desktop
