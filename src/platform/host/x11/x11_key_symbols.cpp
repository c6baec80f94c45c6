#include "host/x11/x11_key_symbols.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

namespace platform::x11 {
namespace {

struct SymbolRow {
  unsigned long keysym;
  UINT virtualKey;
  UINT scanCode;  // all of these send the 0xE0 prefix
};

// The platform's codes for these keys (its headers name them VK_VOLUME_MUTE
// and so on; the saver's names none of them).
constexpr SymbolRow kSymbolRows[] = {
    {XF86XK_Back, 0xA6, 0x6A},              // VK_BROWSER_BACK
    {XF86XK_Forward, 0xA7, 0x69},           // VK_BROWSER_FORWARD
    {XF86XK_Refresh, 0xA8, 0x67},           // VK_BROWSER_REFRESH
    {XF86XK_Stop, 0xA9, 0x68},              // VK_BROWSER_STOP
    {XF86XK_Search, 0xAA, 0x65},            // VK_BROWSER_SEARCH
    {XF86XK_Favorites, 0xAB, 0x66},         // VK_BROWSER_FAVORITES
    {XF86XK_HomePage, 0xAC, 0x32},          // VK_BROWSER_HOME
    {XF86XK_AudioMute, 0xAD, 0x20},         // VK_VOLUME_MUTE
    {XF86XK_AudioLowerVolume, 0xAE, 0x2E},  // VK_VOLUME_DOWN
    {XF86XK_AudioRaiseVolume, 0xAF, 0x30},  // VK_VOLUME_UP
    {XF86XK_AudioNext, 0xB0, 0x19},         // VK_MEDIA_NEXT_TRACK
    {XF86XK_AudioPrev, 0xB1, 0x10},         // VK_MEDIA_PREV_TRACK
    {XF86XK_AudioStop, 0xB2, 0x24},         // VK_MEDIA_STOP
    {XF86XK_AudioPlay, 0xB3, 0x22},         // VK_MEDIA_PLAY_PAUSE: one key plays and pauses
    {XF86XK_AudioPause, 0xB3, 0x22},
    {XF86XK_Mail, 0xB4, 0x6C},              // VK_LAUNCH_MAIL
    {XF86XK_AudioMedia, 0xB5, 0x6D},        // VK_LAUNCH_MEDIA_SELECT
    {XF86XK_MyComputer, 0xB6, 0x6B},        // VK_LAUNCH_APP1
    {XF86XK_Calculator, 0xB7, 0x21},        // VK_LAUNCH_APP2
};

}  // namespace

bool KeyOfSymbol(unsigned long keysym, SymbolKey& key) {
  if (keysym >= XK_a && keysym <= XK_z) {
    key = {static_cast<UINT>(keysym - XK_a + 'A'), 0, false};
    return true;
  }
  // A layout may give its letters' level 0 as capitals.
  if (keysym >= XK_A && keysym <= XK_Z) {
    key = {static_cast<UINT>(keysym - XK_A + 'A'), 0, false};
    return true;
  }
  for (const SymbolRow& row : kSymbolRows) {
    if (row.keysym != keysym) continue;
    key = {row.virtualKey, row.scanCode, true};
    return true;
  }
  return false;
}

bool IsAltGrSymbol(unsigned long keysym) { return keysym == XK_ISO_Level3_Shift; }

}  // namespace platform::x11
