/*
 * Checks how key changes from an X server become the platform's key input. PlatformKeyFor turns a
 * server key number and a symbol into a virtual key, a scan code and an extended flag; IsSystemKey
 * decides from the virtual key and the held modifiers whether an event is a system key;
 * AppendKeyInput is tested last, with the events it queues for a whole key change. Tables hold the
 * cases, and a row's label is traced so that a failure names it.
 */
#include "host/desktop/key_map.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>
#include <linux/input-event-codes.h>

#include <deque>
#include <vector>

namespace platform::desktop {
namespace {

// The server's number for a kernel key code under evdev.
constexpr unsigned Keycode(unsigned linuxCode) { return linuxCode + 8; }

// One key as the server reports it, followed by what PlatformKeyFor must return. The key is
// written as a kernel code, and the tests pass it through Keycode first: KEY_A is 30, goes in as
// 38 and comes out with scan code 0x1E, which is 30 again.
struct KeyCase {
  const char* label;
  unsigned linuxCode;
  unsigned long keysym;
  UINT virtualKey;
  UINT scanCode;
  // Needed to tell keys apart that share the other two values: return and keypad enter are both
  // VK_RETURN with 0x1C, and only the keypad's is extended.
  bool extended;
};

// Left and right modifiers share one virtual key. The shifts differ by scan code, 0x2A and 0x36,
// while Ctrl and Alt keep one scan code for both sides and mark the right one as extended. Pause
// and num lock share 0x45 in the same way, with num lock the extended one. The keypad 7 row
// carries the symbol for Home and still expects the digit's key, so the position decides there.
TEST(KeyMap, KeysBecomeThePlatformsVirtualKeysAndScanCodes) {
  const KeyCase cases[] = {
      {"letter a", KEY_A, XKB_KEY_a, 'A', 0x1E, false},
      {"letter z", KEY_Z, XKB_KEY_z, 'Z', 0x2C, false},
      {"digit 1", KEY_1, XKB_KEY_1, '1', 0x02, false},
      {"digit 0", KEY_0, XKB_KEY_0, '0', 0x0B, false},
      {"F1", KEY_F1, XKB_KEY_F1, VK_F1, 0x3B, false},
      {"F10", KEY_F10, XKB_KEY_F10, VK_F10, 0x44, false},
      {"F11, away from F10 in the kernel's numbering", KEY_F11, XKB_KEY_F11, VK_F1 + 10, 0x57, false},
      {"F13, far from F12 in the kernel's numbering", KEY_F13, XKB_KEY_F13, VK_F1 + 12, 0x64, false},
      {"F24", KEY_F24, XKB_KEY_F24, VK_F1 + 23, 0x76, false},
      {"escape", KEY_ESC, XKB_KEY_Escape, VK_ESCAPE, 0x01, false},
      {"return", KEY_ENTER, XKB_KEY_Return, VK_RETURN, 0x1C, false},
      {"keypad enter", KEY_KPENTER, XKB_KEY_KP_Enter, VK_RETURN, 0x1C, true},
      {"left arrow", KEY_LEFT, XKB_KEY_Left, VK_LEFT, 0x4B, true},
      {"up arrow", KEY_UP, XKB_KEY_Up, VK_UP, 0x48, true},
      {"left shift", KEY_LEFTSHIFT, XKB_KEY_Shift_L, VK_SHIFT, 0x2A, false},
      {"right shift", KEY_RIGHTSHIFT, XKB_KEY_Shift_R, VK_SHIFT, 0x36, false},
      {"left ctrl", KEY_LEFTCTRL, XKB_KEY_Control_L, VK_CONTROL, 0x1D, false},
      {"right ctrl", KEY_RIGHTCTRL, XKB_KEY_Control_R, VK_CONTROL, 0x1D, true},
      {"left alt", KEY_LEFTALT, XKB_KEY_Alt_L, VK_MENU, 0x38, false},
      {"right alt", KEY_RIGHTALT, XKB_KEY_Alt_R, VK_MENU, 0x38, true},
      {"AltGr's position alone (AppendKeyInput sends it as two keys)", KEY_RIGHTALT, XKB_KEY_ISO_Level3_Shift,
       VK_MENU, 0x38, true},
      {"print screen", KEY_SYSRQ, XKB_KEY_Print, 0x2C, 0x37, true},
      {"pause", KEY_PAUSE, XKB_KEY_Pause, VK_PAUSE, 0x45, false},
      {"num lock", KEY_NUMLOCK, XKB_KEY_Num_Lock, VK_NUMLOCK, 0x45, true},
      {"menu key", KEY_COMPOSE, XKB_KEY_Menu, 0x5D, 0x5D, true},
      {"keypad divide", KEY_KPSLASH, XKB_KEY_KP_Divide, VK_DIVIDE, 0x35, true},
      {"keypad 7 with num lock off", KEY_KP7, XKB_KEY_KP_Home, VK_NUMPAD0 + 7, 0x47, false},
      {"left windows key", KEY_LEFTMETA, XKB_KEY_Super_L, VK_LWIN, 0x5B, true},
      {"ISO key left of Z", KEY_102ND, XKB_KEY_less, 0xE2, 0x56, false},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.label);
    const PlatformKey key = PlatformKeyFor(Keycode(c.linuxCode), c.keysym);
    EXPECT_EQ(key.virtualKey, c.virtualKey);
    EXPECT_EQ(key.scanCode, c.scanCode);
    EXPECT_EQ(key.extendedKey, c.extended);
  }
}

// A symbol from a to z, in either case, picks the virtual key; with other symbols the position
// does. The scan code follows the position in both cases. Three rows sit on the Q position and
// expect scan code 0x10: the two that type a Latin A give 'A', and the Cyrillic one gives 'Q'.
TEST(KeyMap, LettersFollowTheLayoutAndEverythingElseThePosition) {
  const KeyCase cases[] = {
      {"AZERTY: a on the Q position", KEY_Q, XKB_KEY_a, 'A', 0x10, false},
      {"AZERTY: q on the A position", KEY_A, XKB_KEY_q, 'Q', 0x1E, false},
      {"AZERTY: m on the semicolon position", KEY_SEMICOLON, XKB_KEY_m, 'M', 0x27, false},
      {"AZERTY: the 1 position types & and stays 1", KEY_1, XKB_KEY_ampersand, '1', 0x02, false},
      {"QWERTZ: z on the Y position", KEY_Y, XKB_KEY_z, 'Z', 0x15, false},
      {"Dvorak: a comma on the W position keeps the position's letter", KEY_W, XKB_KEY_comma, 'W', 0x11, false},
      {"a layout whose level 0 is a capital", KEY_Q, XKB_KEY_A, 'A', 0x10, false},
      {"a Cyrillic letter keeps the position's letter", KEY_Q, XKB_KEY_Cyrillic_shorti, 'Q', 0x10, false},
      {"a Latin-1 letter outside a..z keeps the position's code", KEY_APOSTROPHE, XKB_KEY_agrave, 0xDE, 0x28, false},
      {"no symbol at all", KEY_B, XKB_KEY_NoSymbol, 'B', 0x30, false},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.label);
    const PlatformKey key = PlatformKeyFor(Keycode(c.linuxCode), c.keysym);
    EXPECT_EQ(key.virtualKey, c.virtualKey);
    EXPECT_EQ(key.scanCode, c.scanCode);
    EXPECT_EQ(key.extendedKey, c.extended);
  }
}

// Media, browser and launch keys are known by their symbols: keyboards put
// them anywhere, and a tool sending one the layout lacks puts it on a spare
// key number for the moment. Each has the platform's scan code (all 0xE0).
TEST(KeyMap, MediaBrowserAndLaunchKeysAreKnownByTheirSymbols) {
  constexpr unsigned kSpare = 247;  // no key of the table sits there
  // The key numbers here are already the server's, unlike those in KeyCase, so that the spare
  // number can be given as it is. There is no extended column because every row expects the flag
  // to be set.
  const struct {
    const char* label;
    unsigned long keysym;
    unsigned keycode;
    UINT virtualKey;
    UINT scanCode;
  } cases[] = {
      {"mute", XKB_KEY_XF86AudioMute, Keycode(KEY_MUTE), 0xAD, 0x20},
      {"mute on a spare key number", XKB_KEY_XF86AudioMute, kSpare, 0xAD, 0x20},
      {"volume down", XKB_KEY_XF86AudioLowerVolume, Keycode(KEY_VOLUMEDOWN), 0xAE, 0x2E},
      {"volume up", XKB_KEY_XF86AudioRaiseVolume, Keycode(KEY_VOLUMEUP), 0xAF, 0x30},
      {"next track", XKB_KEY_XF86AudioNext, Keycode(KEY_NEXTSONG), 0xB0, 0x19},
      {"previous track", XKB_KEY_XF86AudioPrev, Keycode(KEY_PREVIOUSSONG), 0xB1, 0x10},
      {"stop", XKB_KEY_XF86AudioStop, Keycode(KEY_STOPCD), 0xB2, 0x24},
      {"play", XKB_KEY_XF86AudioPlay, Keycode(KEY_PLAYPAUSE), 0xB3, 0x22},
      {"pause: the same key", XKB_KEY_XF86AudioPause, Keycode(KEY_PAUSECD), 0xB3, 0x22},
      {"browser back", XKB_KEY_XF86Back, Keycode(KEY_BACK), 0xA6, 0x6A},
      {"browser forward", XKB_KEY_XF86Forward, Keycode(KEY_FORWARD), 0xA7, 0x69},
      {"browser refresh", XKB_KEY_XF86Refresh, Keycode(KEY_REFRESH), 0xA8, 0x67},
      {"browser stop", XKB_KEY_XF86Stop, Keycode(KEY_STOP), 0xA9, 0x68},
      {"browser search", XKB_KEY_XF86Search, Keycode(KEY_SEARCH), 0xAA, 0x65},
      {"browser favourites", XKB_KEY_XF86Favorites, Keycode(KEY_BOOKMARKS), 0xAB, 0x66},
      {"browser home", XKB_KEY_XF86HomePage, Keycode(KEY_HOMEPAGE), 0xAC, 0x32},
      {"mail", XKB_KEY_XF86Mail, Keycode(KEY_MAIL), 0xB4, 0x6C},
      {"media", XKB_KEY_XF86AudioMedia, Keycode(KEY_MEDIA), 0xB5, 0x6D},
      {"my computer", XKB_KEY_XF86MyComputer, Keycode(KEY_COMPUTER), 0xB6, 0x6B},
      {"calculator", XKB_KEY_XF86Calculator, Keycode(KEY_CALC), 0xB7, 0x21},
      {"mute's symbol on the position of a letter", XKB_KEY_XF86AudioMute, Keycode(KEY_Q), 0xAD, 0x20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The symbol has to be looked at before the position: in the last row the position alone would
    // give 'Q', yet mute is expected.
    const PlatformKey key = PlatformKeyFor(c.keycode, c.keysym);
    EXPECT_EQ(key.virtualKey, c.virtualKey);
    EXPECT_EQ(key.scanCode, c.scanCode);
    EXPECT_TRUE(key.extendedKey);
  }
}

// With no symbol in any row, only the position could supply a code. The rows cover both edges of
// the range: 7 is less than the offset of 8, so an unsigned subtraction would wrap round to a huge
// number, 8 is kernel code 0, and 255 and 256 lie on either side of the upper end.
TEST(KeyMap, KeysWithoutAPlatformCodeGiveNone) {
  const struct {
    const char* label;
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
    // A virtual key of 0 means that the key has no code; the scan code and the extended flag are
    // left unchecked.
    EXPECT_EQ(PlatformKeyFor(c.keycode, XKB_KEY_NoSymbol).virtualKey, 0u);
  }
}

TEST(KeyMap, SystemKeysAreF10AltAndKeysHeldWithAltButNotWithCtrl) {
  struct Case {
    const char* label;
    UINT virtualKey;
    // The modifiers as held before the change. Alt's own press therefore comes with false and its
    // release with true, and both must count as system keys.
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
    // Ctrl overrules the other conditions: 'X' with Alt is a system key, 'X' with Alt and Ctrl is
    // not, and F10 stops being one as well.
    EXPECT_EQ(IsSystemKey(c.virtualKey, c.alt, c.ctrl), c.system);
  }
}

// What a host appends for one key change: AltGr as the platform's keyboards
// send it (the left Ctrl, then the right Alt, neither a system key, released
// the other way round, whatever modifiers the desktop says are held), every
// other key as one event under the system-key rule, a key without a code as
// nothing.
TEST(KeyMap, AppendedInputSendsAltGrAsCtrlThenAltAndOtherKeysAsOne) {
  using Kind = InputEvent::Kind;
  // The fields expected of one queued event. The window is missing because the loop passes the
  // same one for each row.
  struct Sent {
    Kind kind;
    UINT virtualKey;
    UINT scanCode;
    bool extended;
    bool system;
    bool repeat;
  };
  struct Case {
    const char* label;
    KeyChange change;
    // In the order they must be queued; an empty list means that the key change adds nothing.
    std::vector<Sent> expected;
  };
  // Adds the offset of 8 through Keycode, which is why the row for the spare server number 247
  // passes 247 - 8. The modifiers default to not held, so a row names them only where they matter.
  const auto change = [](unsigned linuxCode, unsigned long keysym, bool pressed, bool repeat = false,
                         bool alt = false, bool ctrl = false) {
    return KeyChange{Keycode(linuxCode), keysym, pressed, repeat, alt, ctrl};
  };
  const Case cases[] = {
      {"AltGr pressed",
       change(KEY_RIGHTALT, XKB_KEY_ISO_Level3_Shift, true),
       {{Kind::KeyDown, VK_CONTROL, 0x1D, false, false, false}, {Kind::KeyDown, VK_MENU, 0x38, true, false, false}}},
      {"AltGr released",
       change(KEY_RIGHTALT, XKB_KEY_ISO_Level3_Shift, false),
       {{Kind::KeyUp, VK_MENU, 0x38, true, false, false}, {Kind::KeyUp, VK_CONTROL, 0x1D, false, false, false}}},
      {"AltGr repeated: both repeat",
       change(KEY_RIGHTALT, XKB_KEY_ISO_Level3_Shift, true, true),
       {{Kind::KeyDown, VK_CONTROL, 0x1D, false, false, true}, {Kind::KeyDown, VK_MENU, 0x38, true, false, true}}},
      {"AltGr with Alt said to be held is still no system key",
       change(KEY_RIGHTALT, XKB_KEY_ISO_Level3_Shift, true, false, true),
       {{Kind::KeyDown, VK_CONTROL, 0x1D, false, false, false}, {Kind::KeyDown, VK_MENU, 0x38, true, false, false}}},
      {"AltGr's symbol on a spare key number", change(247 - 8, XKB_KEY_ISO_Level3_Shift, true),
       {{Kind::KeyDown, VK_CONTROL, 0x1D, false, false, false}, {Kind::KeyDown, VK_MENU, 0x38, true, false, false}}},
      {"the right Alt of a layout without AltGr", change(KEY_RIGHTALT, XKB_KEY_Alt_R, true),
       {{Kind::KeyDown, VK_MENU, 0x38, true, true, false}}},
      {"the left Alt", change(KEY_LEFTALT, XKB_KEY_Alt_L, true), {{Kind::KeyDown, VK_MENU, 0x38, false, true, false}}},
      {"mute", change(KEY_MUTE, XKB_KEY_XF86AudioMute, true), {{Kind::KeyDown, 0xAD, 0x20, true, false, false}}},
      {"mute with Alt held is a system key, as any key is", change(KEY_MUTE, XKB_KEY_XF86AudioMute, true, false, true),
       {{Kind::KeyDown, 0xAD, 0x20, true, true, false}}},
      {"a letter with Ctrl and Alt held", change(KEY_X, XKB_KEY_x, false, false, true, true),
       {{Kind::KeyUp, 'X', 0x2D, false, false, false}}},
      {"a key without a platform code", change(KEY_SLEEP, XKB_KEY_XF86Sleep, true), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A new queue for each row, since events left from the row before would shift the indices
    // compared below.
    std::deque<InputEvent> out;
    AppendKeyInput(c.change, 5, out);
    // Must stop the test on a mismatch: the loop runs over the queued events and would read past
    // the end of expected if there were more of them.
    ASSERT_EQ(out.size(), c.expected.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
      // Names the event within the row, which matters for AltGr, where two are queued.
      SCOPED_TRACE(i);
      EXPECT_EQ(out[i].window, 5u);
      EXPECT_EQ(out[i].kind, c.expected[i].kind);
      EXPECT_EQ(out[i].virtualKey, c.expected[i].virtualKey);
      EXPECT_EQ(out[i].scanCode, c.expected[i].scanCode);
      EXPECT_EQ(out[i].extendedKey, c.expected[i].extended);
      // AltGr cannot simply follow IsSystemKey. For VK_MENU with Alt held and Ctrl not, that rule
      // says true, but the row where AltGr comes with Alt held expects false for both events.
      EXPECT_EQ(out[i].systemKey, c.expected[i].system);
      // Holding AltGr down repeats the whole pair, so the Ctrl event carries the flag as well as
      // the Alt event.
      EXPECT_EQ(out[i].repeat, c.expected[i].repeat);
    }
  }
}

}  // namespace
}  // namespace platform::desktop
