// How a desktop's keys become the platform's key codes, for every desktop
// host: X and Wayland number keys alike (the Linux input code + 8, evdev,
// which X servers and xkbcommon both use) and name their symbols alike (X's
// keysyms are xkbcommon's). Pure functions: no display needed.
#pragma once

#include <windows.h>

#include "host/host.h"

#include <cstdint>
#include <deque>

namespace platform::desktop {

struct PlatformKey {
  UINT virtualKey = 0;       // VK_*; 0 for a key the platform has no code for
  UINT scanCode = 0;         // the PC keyboard's (set 1) code of that key position
  bool extendedKey = false;  // the key sends the 0xE0 prefix (right Ctrl, arrows, ...)
};

// The platform's key for a key event. keycode is the desktop's key number
// (evdev numbering: the Linux input code + 8, as every current X server and
// xkbcommon use); keysym is the key's unshifted symbol in the current layout
// (group 0, level 0; 0 where no layout is known, as on a keyboard without a
// keymap: the key is then known by its position alone). Letters follow the
// layout (the key that types 'q' is 'Q' wherever it sits), and so do the
// media, browser and launch keys (key_symbols.h); every other key, digits
// included, is known by its position, as the platform's keyboard driver
// does. Both Shift keys are VK_SHIFT, both Ctrl keys VK_CONTROL, both Alt
// keys VK_MENU (AltGr, which the platform sends as two keys, is
// AppendKeyInput's). Keys without a platform code give virtualKey 0.
PlatformKey PlatformKeyFor(unsigned keycode, unsigned long keysym);

// Whether the platform sends the key as a system key (WM_SYSKEYDOWN and
// WM_SYSKEYUP rather than WM_KEYDOWN and WM_KEYUP): F10, Alt itself, and any
// key while Alt is held; never while Ctrl is held too.
bool IsSystemKey(UINT virtualKey, bool altHeld, bool ctrlHeld);

// One press or release of a desktop key, as a host heard of it.
struct KeyChange {
  unsigned keycode = 0;      // as PlatformKeyFor's
  unsigned long keysym = 0;  // as PlatformKeyFor's
  bool pressed = false;
  bool repeat = false;    // a press of a key already down
  bool altHeld = false;   // the desktop's modifiers at the event
  bool ctrlHeld = false;
};

// Appends the window's input for the change: the platform's key
// (PlatformKeyFor) with the system-key rule; AltGr (the symbol
// ISO_Level3_Shift) as the platform's keyboards send it, the left Ctrl and
// then the right Alt, neither a system key, released the other way round
// (so Ctrl is held whenever Alt changes); nothing for a key without a
// platform code.
void AppendKeyInput(const KeyChange& change, std::uint32_t window, std::deque<InputEvent>& out);

}  // namespace platform::desktop
