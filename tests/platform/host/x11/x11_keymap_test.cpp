// gtest first: X.h's None is a macro that would rename gtest's own.
#include <gtest/gtest.h>

#include "host/x11/x11_keymap.h"

#include <X11/X.h>
#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <linux/input-event-codes.h>

namespace platform::x11 {
namespace {

// The server's number for a kernel key code under evdev.
constexpr unsigned Keycode(unsigned linuxCode) { return linuxCode + 8; }

// One row of the two tables below: a key press as the X server would report it, then the three
// values PlatformKeyFor must give. Rows are filled by position, and virtualKey and scanCode have
// the same type, so swapping those two members would still compile and silently change what each
// row means.
struct KeyCase {
  const char* label;
  // The kernel's number, without the server's offset: the loops pass it through Keycode, so KEY_A,
  // 30, is looked up as 38.
  unsigned linuxCode;
  // The symbol the layout puts on the key; NoSymbol stands for a key that has none.
  unsigned long keysym;
  UINT virtualKey;
  UINT scanCode;
  // Tells apart keys that share a scan code: return and keypad enter are both 0x1C, the two ctrl
  // keys both 0x1D, pause and num lock both 0x45. The shift keys differ by scan code instead, and
  // neither is extended.
  bool extended;
};

// Mostly a key with its usual symbol. Two rows pin down that the position decides for keys that
// are not letters: keypad 7 stays VK_NUMPAD0 + 7 though num lock off makes its symbol XK_KP_Home,
// and the right alt key stays VK_MENU when the layout makes it AltGr.
TEST(X11Keymap, KeysBecomeThePlatformsVirtualKeysAndScanCodes) {
  const KeyCase cases[] = {
      {"letter a", KEY_A, XK_a, 'A', 0x1E, false},
      {"letter z", KEY_Z, XK_z, 'Z', 0x2C, false},
      {"digit 1", KEY_1, XK_1, '1', 0x02, false},
      {"digit 0", KEY_0, XK_0, '0', 0x0B, false},
      {"F1", KEY_F1, XK_F1, VK_F1, 0x3B, false},
      {"F10", KEY_F10, XK_F10, VK_F10, 0x44, false},
      {"F11, away from F10 in the kernel's numbering", KEY_F11, XK_F11, VK_F1 + 10, 0x57, false},
      {"F13, far from F12 in the kernel's numbering", KEY_F13, XK_F13, VK_F1 + 12, 0x64, false},
      {"F24", KEY_F24, XK_F24, VK_F1 + 23, 0x76, false},
      {"escape", KEY_ESC, XK_Escape, VK_ESCAPE, 0x01, false},
      {"return", KEY_ENTER, XK_Return, VK_RETURN, 0x1C, false},
      {"keypad enter", KEY_KPENTER, XK_KP_Enter, VK_RETURN, 0x1C, true},
      {"left arrow", KEY_LEFT, XK_Left, VK_LEFT, 0x4B, true},
      {"up arrow", KEY_UP, XK_Up, VK_UP, 0x48, true},
      {"left shift", KEY_LEFTSHIFT, XK_Shift_L, VK_SHIFT, 0x2A, false},
      {"right shift", KEY_RIGHTSHIFT, XK_Shift_R, VK_SHIFT, 0x36, false},
      {"left ctrl", KEY_LEFTCTRL, XK_Control_L, VK_CONTROL, 0x1D, false},
      {"right ctrl", KEY_RIGHTCTRL, XK_Control_R, VK_CONTROL, 0x1D, true},
      {"left alt", KEY_LEFTALT, XK_Alt_L, VK_MENU, 0x38, false},
      {"right alt", KEY_RIGHTALT, XK_Alt_R, VK_MENU, 0x38, true},
      {"AltGr on the right alt key", KEY_RIGHTALT, XK_ISO_Level3_Shift, VK_MENU, 0x38, true},
      {"print screen", KEY_SYSRQ, XK_Print, 0x2C, 0x37, true},
      {"pause", KEY_PAUSE, XK_Pause, VK_PAUSE, 0x45, false},
      {"num lock", KEY_NUMLOCK, XK_Num_Lock, VK_NUMLOCK, 0x45, true},
      {"menu key", KEY_COMPOSE, XK_Menu, 0x5D, 0x5D, true},
      {"keypad divide", KEY_KPSLASH, XK_KP_Divide, VK_DIVIDE, 0x35, true},
      {"keypad 7 with num lock off", KEY_KP7, XK_KP_Home, VK_NUMPAD0 + 7, 0x47, false},
      {"left windows key", KEY_LEFTMETA, XK_Super_L, VK_LWIN, 0x5B, true},
      {"ISO key left of Z", KEY_102ND, XK_less, 0xE2, 0x56, false},
  };
  for (const KeyCase& c : cases) {
    // Puts the row's label into a failure's message. The checks are EXPECTs, so one wrong row does
    // not hide the ones after it.
    SCOPED_TRACE(c.label);
    const PlatformKey key = PlatformKeyFor(Keycode(c.linuxCode), c.keysym);
    EXPECT_EQ(key.virtualKey, c.virtualKey);
    EXPECT_EQ(key.scanCode, c.scanCode);
    EXPECT_EQ(key.extendedKey, c.extended);
  }
}

// Only a symbol from a to z, in either case, replaces the position's virtual key. KEY_Q with XK_a
// gives 'A', while KEY_1 with XK_ampersand stays '1' and Cyrillic, accented or missing symbols
// fall back to the position.
TEST(X11Keymap, LettersFollowTheLayoutAndEverythingElseThePosition) {
  const KeyCase cases[] = {
      {"AZERTY: a on the Q position", KEY_Q, XK_a, 'A', 0x10, false},
      {"AZERTY: q on the A position", KEY_A, XK_q, 'Q', 0x1E, false},
      {"AZERTY: m on the semicolon position", KEY_SEMICOLON, XK_m, 'M', 0x27, false},
      {"AZERTY: the 1 position types & and stays 1", KEY_1, XK_ampersand, '1', 0x02, false},
      {"QWERTZ: z on the Y position", KEY_Y, XK_z, 'Z', 0x15, false},
      {"Dvorak: a comma on the W position keeps the position's letter", KEY_W, XK_comma, 'W', 0x11, false},
      {"a layout whose level 0 is a capital", KEY_Q, XK_A, 'A', 0x10, false},
      {"a Cyrillic letter keeps the position's letter", KEY_Q, XK_Cyrillic_shorti, 'Q', 0x10, false},
      {"a Latin-1 letter outside a..z keeps the position's code", KEY_APOSTROPHE, XK_agrave, 0xDE, 0x28, false},
      {"no symbol at all", KEY_B, NoSymbol, 'B', 0x30, false},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.label);
    const PlatformKey key = PlatformKeyFor(Keycode(c.linuxCode), c.keysym);
    EXPECT_EQ(key.virtualKey, c.virtualKey);
    // The scan code stays with the position even when the letter moves: z on the Y position gives
    // 'Z' with 0x15, not the 0x2C of the Z position.
    EXPECT_EQ(key.scanCode, c.scanCode);
    EXPECT_EQ(key.extendedKey, c.extended);
  }
}

// Media, browser and launch keys are known by their symbols: keyboards put
// them anywhere, and a tool sending one the layout lacks puts it on a spare
// key number for the moment. Each has the platform's scan code (all 0xE0).
TEST(X11Keymap, MediaBrowserAndLaunchKeysAreKnownByTheirSymbols) {
  constexpr unsigned kSpare = 247;  // no key of the table sits there
  // Has no field for the extended flag, since the loop expects it set for every row.
  const struct {
    const char* label;
    unsigned long keysym;
    // Already the server's number, unlike KeyCase's linuxCode, so that kSpare can be given as it
    // is; adding the offset again in the loop would look up the wrong key.
    unsigned keycode;
    UINT virtualKey;
    UINT scanCode;
  } cases[] = {
      {"mute", XF86XK_AudioMute, Keycode(KEY_MUTE), 0xAD, 0x20},
      {"mute on a spare key number", XF86XK_AudioMute, kSpare, 0xAD, 0x20},
      {"volume down", XF86XK_AudioLowerVolume, Keycode(KEY_VOLUMEDOWN), 0xAE, 0x2E},
      {"volume up", XF86XK_AudioRaiseVolume, Keycode(KEY_VOLUMEUP), 0xAF, 0x30},
      {"next track", XF86XK_AudioNext, Keycode(KEY_NEXTSONG), 0xB0, 0x19},
      {"previous track", XF86XK_AudioPrev, Keycode(KEY_PREVIOUSSONG), 0xB1, 0x10},
      {"stop", XF86XK_AudioStop, Keycode(KEY_STOPCD), 0xB2, 0x24},
      {"play", XF86XK_AudioPlay, Keycode(KEY_PLAYPAUSE), 0xB3, 0x22},
      {"pause: the same key", XF86XK_AudioPause, Keycode(KEY_PAUSECD), 0xB3, 0x22},
      {"browser back", XF86XK_Back, Keycode(KEY_BACK), 0xA6, 0x6A},
      {"browser forward", XF86XK_Forward, Keycode(KEY_FORWARD), 0xA7, 0x69},
      {"browser refresh", XF86XK_Refresh, Keycode(KEY_REFRESH), 0xA8, 0x67},
      {"browser stop", XF86XK_Stop, Keycode(KEY_STOP), 0xA9, 0x68},
      {"browser search", XF86XK_Search, Keycode(KEY_SEARCH), 0xAA, 0x65},
      {"browser favourites", XF86XK_Favorites, Keycode(KEY_BOOKMARKS), 0xAB, 0x66},
      {"browser home", XF86XK_HomePage, Keycode(KEY_HOMEPAGE), 0xAC, 0x32},
      {"mail", XF86XK_Mail, Keycode(KEY_MAIL), 0xB4, 0x6C},
      {"media", XF86XK_AudioMedia, Keycode(KEY_MEDIA), 0xB5, 0x6D},
      {"my computer", XF86XK_MyComputer, Keycode(KEY_COMPUTER), 0xB6, 0x6B},
      {"calculator", XF86XK_Calculator, Keycode(KEY_CALC), 0xB7, 0x21},
      {"mute's symbol on the position of a letter", XF86XK_AudioMute, Keycode(KEY_Q), 0xAD, 0x20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The symbol must be looked at before the position: mute's symbol on KEY_Q has to give 0xAD
    // with 0x20, where the position alone would give 'Q' with 0x10.
    const PlatformKey key = PlatformKeyFor(c.keycode, c.keysym);
    EXPECT_EQ(key.virtualKey, c.virtualKey);
    EXPECT_EQ(key.scanCode, c.scanCode);
    // Without the flag these would pass for ordinary keys: previous track has scan code 0x10,
    // which is also that of the Q position.
    EXPECT_TRUE(key.extendedKey);
  }
}

TEST(X11Keymap, KeysWithoutAPlatformCodeGiveNone) {
  const struct {
    const char* label;
    // The server's number again, which lets the rows step outside the protocol's range of 8 to
    // 255. Taking the offset of 8 from 7 would wrap around in unsigned arithmetic, and 256 no
    // longer fits in a byte.
    unsigned keycode;
  } cases[] = {
      {"below the protocol's first key number", 7},
      {"the kernel's reserved code 0", Keycode(KEY_RESERVED)},
      {"mute without its symbol", Keycode(KEY_MUTE)},
      {"sleep", Keycode(KEY_SLEEP)},
      {"next song without its symbol", Keycode(KEY_NEXTSONG)},
      {"keypad equals", Keycode(KEY_KPEQUAL)},
      {"the last key number", 255},
      {"beyond the protocol's key numbers", 256},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A virtual key of 0 means no key. Mute and next song give 0 here only because NoSymbol is
    // passed: the same key numbers with their symbols have codes in the test above.
    EXPECT_EQ(PlatformKeyFor(c.keycode, NoSymbol).virtualKey, 0u);
  }
}

// Ctrl overrules the rest: with it held, nothing in the table is a system key. Without it, F10,
// Alt itself, or any key while Alt is held counts as one.
TEST(X11Keymap, SystemKeysAreF10AltAndKeysHeldWithAltButNotWithCtrl) {
  struct Case {
    const char* label;
    UINT virtualKey;
    // Whether Alt is held besides the key in question. Alt's own press comes with false and its
    // release with true, and both must count, so Alt has to be known by its virtual key and not by
    // this flag alone.
    bool alt;
    bool ctrl;
    bool system;
  } const cases[] = {
      {"F10 alone", VK_F10, false, false, true},
      {"F9 alone", VK_F1 + 8, false, false, false},
      {"Alt itself, pressed (not yet held)", VK_MENU, false, false, true},
      {"Alt itself, released", VK_MENU, true, false, true},
      {"a letter with Alt", 'X', true, false, true},
      {"a letter alone", 'X', false, false, false},
      {"Ctrl alone", VK_CONTROL, false, true, false},
      {"a letter with Ctrl and Alt", 'X', true, true, false},
      {"Alt with Ctrl held", VK_MENU, true, true, false},
      {"F10 with Ctrl", VK_F10, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The two flags are both bool, so passing them in the wrong order would compile. The letter
    // with Alt alone catches it: 'X', true, false must give true, but swapped it would read as
    // Ctrl alone.
    EXPECT_EQ(IsSystemKey(c.virtualKey, c.alt, c.ctrl), c.system);
  }
}

}  // namespace
}  // namespace platform::x11
