// How SDL's keys become the platform's key codes. Pure functions over SDL's
// key numbers: no display and no SDL state needed.
#pragma once

#include <windows.h>

#include <SDL_keycode.h>
#include <SDL_scancode.h>

namespace platform::sdl {

struct PlatformKey {
  UINT virtualKey = 0;     // VK_*; 0 for a key the platform has no code for
  UINT scanCode = 0;       // the PC keyboard's (set 1) code of that key position
  bool extendedKey = false;  // the key sends the 0xE0 prefix (right Ctrl, arrows, ...)
};

// The virtual key the platform reports for a key. Letters follow the layout
// (the key that types 'q' is 'Q' wherever it sits); every other key, digits
// included, is known by its position, as the platform's keyboard driver does.
// Both Shift keys are VK_SHIFT, both Ctrl keys VK_CONTROL, both Alt keys
// VK_MENU. Keys without a platform code give virtualKey 0.
PlatformKey PlatformKeyFor(SDL_Scancode scancode, SDL_Keycode keycode);

// Whether the platform sends the key as a system key (WM_SYSKEYDOWN and
// WM_SYSKEYUP rather than WM_KEYDOWN and WM_KEYUP): F10, Alt itself, and any
// key while Alt is held; never while Ctrl is held too (Ctrl+Alt is an
// ordinary chord there).
bool IsSystemKey(UINT virtualKey, bool altHeld, bool ctrlHeld);

}  // namespace platform::sdl
