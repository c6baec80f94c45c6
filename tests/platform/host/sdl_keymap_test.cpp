/*
 * Pins how SDL keys turn into Win32 virtual keys, scan codes and the extended flag, and which key
 * presses count as system keys. The translation takes both the SDL scancode (the place on the
 * keyboard) and the keycode (what the layout types there), because different keys depend on
 * different ones. The system key rule is tested apart, on virtual keys and the state of Alt and
 * Ctrl.
 */
#include "host/sdl/sdl_keymap.h"

#include <gtest/gtest.h>

namespace platform::sdl {
namespace {

struct KeyCase {
  const char* label;
  SDL_Scancode scancode;
  SDL_Keycode keycode;
  UINT virtualKey;
  UINT scanCode;
  // Tells apart keys that share a scan code: both Ctrl keys have 0x1D, and Return and keypad Enter
  // both have 0x1C, with the flag set for the right Ctrl and the keypad key. The Shift keys need
  // no flag, as their codes differ (0x2A and 0x36).
  bool extended;
};

// Letters follow the layout for the virtual key but the position for the scan code: the Q position
// typing a gives 'A' with 0x10. Digits follow the position for both, so the 1 key that types &
// still gives '1' with 0x02.
TEST(SdlKeymap, KeysBecomeThePlatformsVirtualKeysAndScanCodes) {
  const KeyCase cases[] = {
      {"letter a", SDL_SCANCODE_A, SDLK_a, 'A', 0x1E, false},
      {"letter z", SDL_SCANCODE_Z, SDLK_z, 'Z', 0x2C, false},
      {"letter q on a layout that puts a there", SDL_SCANCODE_Q, SDLK_a, 'A', 0x10, false},
      {"digit 0", SDL_SCANCODE_0, SDLK_0, '0', 0x0B, false},
      {"digit 1 on a layout that types & there", SDL_SCANCODE_1, SDLK_AMPERSAND, '1', 0x02, false},
      {"digit 9", SDL_SCANCODE_9, SDLK_9, '9', 0x0A, false},
      {"F1", SDL_SCANCODE_F1, SDLK_F1, 0x70, 0x3B, false},
      {"F10", SDL_SCANCODE_F10, SDLK_F10, VK_F10, 0x44, false},
      {"F12", SDL_SCANCODE_F12, SDLK_F12, VK_F12, 0x58, false},
      {"F13", SDL_SCANCODE_F13, SDLK_F13, 0x7C, 0x64, false},
      {"F24", SDL_SCANCODE_F24, SDLK_F24, 0x87, 0x76, false},
      {"left arrow", SDL_SCANCODE_LEFT, SDLK_LEFT, VK_LEFT, 0x4B, true},
      {"up arrow", SDL_SCANCODE_UP, SDLK_UP, VK_UP, 0x48, true},
      {"right arrow", SDL_SCANCODE_RIGHT, SDLK_RIGHT, VK_RIGHT, 0x4D, true},
      {"down arrow", SDL_SCANCODE_DOWN, SDLK_DOWN, VK_DOWN, 0x50, true},
      {"left shift", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, VK_SHIFT, 0x2A, false},
      {"right shift", SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, VK_SHIFT, 0x36, false},
      {"left ctrl", SDL_SCANCODE_LCTRL, SDLK_LCTRL, VK_CONTROL, 0x1D, false},
      {"right ctrl", SDL_SCANCODE_RCTRL, SDLK_RCTRL, VK_CONTROL, 0x1D, true},
      {"left alt", SDL_SCANCODE_LALT, SDLK_LALT, VK_MENU, 0x38, false},
      {"right alt", SDL_SCANCODE_RALT, SDLK_RALT, VK_MENU, 0x38, true},
      {"escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, VK_ESCAPE, 0x01, false},
      {"return", SDL_SCANCODE_RETURN, SDLK_RETURN, VK_RETURN, 0x1C, false},
      {"keypad enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, VK_RETURN, 0x1C, true},
      {"space", SDL_SCANCODE_SPACE, SDLK_SPACE, VK_SPACE, 0x39, false},
      {"tab", SDL_SCANCODE_TAB, SDLK_TAB, VK_TAB, 0x0F, false},
      {"backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, VK_BACK, 0x0E, false},
      {"delete", SDL_SCANCODE_DELETE, SDLK_DELETE, VK_DELETE, 0x53, true},
      {"home", SDL_SCANCODE_HOME, SDLK_HOME, VK_HOME, 0x47, true},
      {"page down", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, VK_NEXT, 0x51, true},
      {"keypad 0", SDL_SCANCODE_KP_0, SDLK_KP_0, VK_NUMPAD0, 0x52, false},
      {"keypad 7", SDL_SCANCODE_KP_7, SDLK_KP_7, VK_NUMPAD0 + 7, 0x47, false},
      {"keypad divide", SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, VK_DIVIDE, 0x35, true},
      {"left windows key", SDL_SCANCODE_LGUI, SDLK_LGUI, VK_LWIN, 0x5B, true},
      {"semicolon", SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, 0xBA, 0x27, false},
      {"caps lock", SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, VK_CAPITAL, 0x3A, false},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.label);
    const PlatformKey key = PlatformKeyFor(c.scancode, c.keycode);
    EXPECT_EQ(key.virtualKey, c.virtualKey);
    EXPECT_EQ(key.scanCode, c.scanCode);
    EXPECT_EQ(key.extendedKey, c.extended);
  }
}

TEST(SdlKeymap, KeysWithoutAPlatformCodeGiveNone) {
  // SDL_NUM_SCANCODES is SDL's count of scancodes rather than a key, so it checks a value past the
  // end of the range.
  const SDL_Scancode none[] = {SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_AUDIONEXT, SDL_SCANCODE_SLEEP,
                               SDL_NUM_SCANCODES};
  for (SDL_Scancode scancode : none) {
    SCOPED_TRACE(static_cast<int>(scancode));
    // Virtual key 0 is the sign for "no such key"; the other members are left unchecked.
    EXPECT_EQ(PlatformKeyFor(scancode, SDLK_UNKNOWN).virtualKey, 0u);
  }
}

// Alt counts by its own virtual key, since on release it is no longer reported as held. Ctrl
// cancels the Alt rule, for Alt itself too, but leaves F10 a system key.
TEST(SdlKeymap, SystemKeysAreF10AltAndKeysHeldWithAltButNotWithCtrl) {
  struct Case {
    const char* label;
    UINT virtualKey;
    // Whether Alt and Ctrl are held at the time of the event, not which key the event is about.
    bool alt;
    bool ctrl;
    bool system;
  } const cases[] = {
      {"F10 alone", VK_F10, false, false, true},
      {"F9 alone", VK_F1 + 8, false, false, false},
      {"Alt itself, pressed", VK_MENU, true, false, true},
      {"Alt itself, released (no longer held)", VK_MENU, false, false, true},
      {"a letter with Alt", 'X', true, false, true},
      {"Escape with Alt", VK_ESCAPE, true, false, true},
      {"a letter alone", 'X', false, false, false},
      {"Shift alone", VK_SHIFT, false, false, false},
      {"Ctrl alone", VK_CONTROL, false, true, false},
      {"a letter with Ctrl and Alt", 'X', true, true, false},
      {"Alt with Ctrl held", VK_MENU, true, true, false},
      {"F10 with Ctrl", VK_F10, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(IsSystemKey(c.virtualKey, c.alt, c.ctrl), c.system);
  }
}

}  // namespace
}  // namespace platform::sdl
