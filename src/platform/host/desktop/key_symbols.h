// Keys the platform knows by what they type or do rather than by where they
// sit, from their key symbols (xkbcommon's numbering, which is X's): the
// letters, which follow the layout, and the media, browser and launch keys,
// which every keyboard puts somewhere else and a tool may send on any spare
// key number. Pure functions: no display needed.
#pragma once

#include <windows.h>

namespace platform::desktop {

struct SymbolKey {
  UINT virtualKey = 0;
  UINT scanCode = 0;  // where the platform's keyboards have such a key (0 for a letter: its position tells)
  bool extendedKey = false;
};

// The platform's key for the symbol: 'A'..'Z' for a Latin letter (small or
// capital), VK_VOLUME_MUTE and its kin for the media, browser and launch
// keys (XF86AudioMute, XF86Back, XF86Mail, ...); false for any other symbol.
bool KeyOfSymbol(unsigned long keysym, SymbolKey& key);

// Whether the symbol is AltGr's (ISO_Level3_Shift), which the platform
// reports as Ctrl and then Alt, both ordinary (not system) keys, on the
// layouts that have it.
bool IsAltGrSymbol(unsigned long keysym);

}  // namespace platform::desktop
