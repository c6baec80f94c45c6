#include "host/desktop/key_symbols.h"

#include <xkbcommon/xkbcommon-keysyms.h>

namespace platform::desktop {
namespace {

struct SymbolRow {
  unsigned long keysym;
  UINT virtualKey;
  UINT scanCode;  // all of these send the 0xE0 prefix
};

// The platform's codes for these keys (its headers name them VK_VOLUME_MUTE
// and so on; the saver's names none of them).
constexpr SymbolRow kSymbolRows[] = {
    {XKB_KEY_XF86Back, 0xA6, 0x6A},              // VK_BROWSER_BACK
    {XKB_KEY_XF86Forward, 0xA7, 0x69},           // VK_BROWSER_FORWARD
    {XKB_KEY_XF86Refresh, 0xA8, 0x67},           // VK_BROWSER_REFRESH
    {XKB_KEY_XF86Stop, 0xA9, 0x68},              // VK_BROWSER_STOP
    {XKB_KEY_XF86Search, 0xAA, 0x65},            // VK_BROWSER_SEARCH
    {XKB_KEY_XF86Favorites, 0xAB, 0x66},         // VK_BROWSER_FAVORITES
    {XKB_KEY_XF86HomePage, 0xAC, 0x32},          // VK_BROWSER_HOME
    {XKB_KEY_XF86AudioMute, 0xAD, 0x20},         // VK_VOLUME_MUTE
    {XKB_KEY_XF86AudioLowerVolume, 0xAE, 0x2E},  // VK_VOLUME_DOWN
    {XKB_KEY_XF86AudioRaiseVolume, 0xAF, 0x30},  // VK_VOLUME_UP
    {XKB_KEY_XF86AudioNext, 0xB0, 0x19},         // VK_MEDIA_NEXT_TRACK
    {XKB_KEY_XF86AudioPrev, 0xB1, 0x10},         // VK_MEDIA_PREV_TRACK
    {XKB_KEY_XF86AudioStop, 0xB2, 0x24},         // VK_MEDIA_STOP
    {XKB_KEY_XF86AudioPlay, 0xB3, 0x22},         // VK_MEDIA_PLAY_PAUSE: one key plays and pauses
    {XKB_KEY_XF86AudioPause, 0xB3, 0x22},
    {XKB_KEY_XF86Mail, 0xB4, 0x6C},              // VK_LAUNCH_MAIL
    {XKB_KEY_XF86AudioMedia, 0xB5, 0x6D},        // VK_LAUNCH_MEDIA_SELECT
    {XKB_KEY_XF86MyComputer, 0xB6, 0x6B},        // VK_LAUNCH_APP1
    {XKB_KEY_XF86Calculator, 0xB7, 0x21},        // VK_LAUNCH_APP2
};

}  // namespace

bool KeyOfSymbol(unsigned long keysym, SymbolKey& key) {
  if (keysym >= XKB_KEY_a && keysym <= XKB_KEY_z) {
    key = {static_cast<UINT>(keysym - XKB_KEY_a + 'A'), 0, false};
    return true;
  }
  // A layout may give its letters' level 0 as capitals.
  if (keysym >= XKB_KEY_A && keysym <= XKB_KEY_Z) {
    key = {static_cast<UINT>(keysym - XKB_KEY_A + 'A'), 0, false};
    return true;
  }
  for (const SymbolRow& row : kSymbolRows) {
    if (row.keysym != keysym) continue;
    key = {row.virtualKey, row.scanCode, true};
    return true;
  }
  return false;
}

bool IsAltGrSymbol(unsigned long keysym) { return keysym == XKB_KEY_ISO_Level3_Shift; }

}  // namespace platform::desktop
