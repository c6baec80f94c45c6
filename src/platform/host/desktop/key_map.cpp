/*
 * Turns a desktop key event into the input events of the platform's keyboard. A table built from
 * the rows gives the key for each position, PlatformKeyFor lets the symbol override it for letters
 * and media keys, and AppendKeyInput adds the system-key flag or splits AltGr in two. Nothing here
 * changes after it is built, so the result depends on the event alone and goes only to the
 * caller's queue.
 */
#include "host/desktop/key_map.h"

#include "host/desktop/key_symbols.h"
#include "host/desktop/platform_key_codes.h"

#include <linux/input-event-codes.h>

#include <array>

namespace platform::desktop {
namespace {

using namespace keys;

// evdev key numbers are the kernel's input codes moved up by this much,
// because the X protocol reserves key numbers below 8.
constexpr unsigned kEvdevOffset = 8;
constexpr unsigned kMaxKeycode = 255;  // the protocol's key numbers are one byte

// One key position. The row holds the kernel's code without the offset, which is added when the
// table is built.
struct Row {
  unsigned linuxCode;
  UINT virtualKey;
  UINT scanCode;
  // Tells apart keys that share a scan code: 0x1C is Return without the prefix and the keypad's
  // Enter with it.
  bool extended;
};

// The order of rows does not matter as long as each kernel code appears once, since a second row
// for a code would overwrite the first. The keypad rows give the digit codes whatever the state of
// Num Lock, which is not looked at here.
constexpr Row kRows[] = {
    {KEY_A, 'A', 0x1E, false},
    {KEY_B, 'B', 0x30, false},
    {KEY_C, 'C', 0x2E, false},
    {KEY_D, 'D', 0x20, false},
    {KEY_E, 'E', 0x12, false},
    {KEY_F, 'F', 0x21, false},
    {KEY_G, 'G', 0x22, false},
    {KEY_H, 'H', 0x23, false},
    {KEY_I, 'I', 0x17, false},
    {KEY_J, 'J', 0x24, false},
    {KEY_K, 'K', 0x25, false},
    {KEY_L, 'L', 0x26, false},
    {KEY_M, 'M', 0x32, false},
    {KEY_N, 'N', 0x31, false},
    {KEY_O, 'O', 0x18, false},
    {KEY_P, 'P', 0x19, false},
    {KEY_Q, 'Q', 0x10, false},
    {KEY_R, 'R', 0x13, false},
    {KEY_S, 'S', 0x1F, false},
    {KEY_T, 'T', 0x14, false},
    {KEY_U, 'U', 0x16, false},
    {KEY_V, 'V', 0x2F, false},
    {KEY_W, 'W', 0x11, false},
    {KEY_X, 'X', 0x2D, false},
    {KEY_Y, 'Y', 0x15, false},
    {KEY_Z, 'Z', 0x2C, false},
    {KEY_1, '1', 0x02, false},
    {KEY_2, '2', 0x03, false},
    {KEY_3, '3', 0x04, false},
    {KEY_4, '4', 0x05, false},
    {KEY_5, '5', 0x06, false},
    {KEY_6, '6', 0x07, false},
    {KEY_7, '7', 0x08, false},
    {KEY_8, '8', 0x09, false},
    {KEY_9, '9', 0x0A, false},
    {KEY_0, '0', 0x0B, false},
    {KEY_ENTER, VK_RETURN, 0x1C, false},
    {KEY_ESC, VK_ESCAPE, 0x01, false},
    {KEY_BACKSPACE, VK_BACK, 0x0E, false},
    {KEY_TAB, VK_TAB, 0x0F, false},
    {KEY_SPACE, VK_SPACE, 0x39, false},
    {KEY_MINUS, kVkOemMinus, 0x0C, false},
    {KEY_EQUAL, kVkOemPlus, 0x0D, false},
    {KEY_LEFTBRACE, kVkOem4, 0x1A, false},
    {KEY_RIGHTBRACE, kVkOem6, 0x1B, false},
    // Also the ISO keyboards' key left of Return: the kernel gives both one code.
    {KEY_BACKSLASH, kVkOem5, 0x2B, false},
    {KEY_SEMICOLON, kVkOem1, 0x27, false},
    {KEY_APOSTROPHE, kVkOem7, 0x28, false},
    {KEY_GRAVE, kVkOem3, 0x29, false},
    {KEY_COMMA, kVkOemComma, 0x33, false},
    {KEY_DOT, kVkOemPeriod, 0x34, false},
    {KEY_SLASH, kVkOem2, 0x35, false},
    {KEY_102ND, kVkOem102, 0x56, false},
    {KEY_CAPSLOCK, VK_CAPITAL, 0x3A, false},
    {KEY_F1, VK_F1 + 0, 0x3B, false},
    {KEY_F2, VK_F1 + 1, 0x3C, false},
    {KEY_F3, VK_F1 + 2, 0x3D, false},
    {KEY_F4, VK_F1 + 3, 0x3E, false},
    {KEY_F5, VK_F1 + 4, 0x3F, false},
    {KEY_F6, VK_F1 + 5, 0x40, false},
    {KEY_F7, VK_F1 + 6, 0x41, false},
    {KEY_F8, VK_F1 + 7, 0x42, false},
    {KEY_F9, VK_F1 + 8, 0x43, false},
    {KEY_F10, VK_F1 + 9, 0x44, false},
    {KEY_F11, VK_F1 + 10, 0x57, false},
    {KEY_F12, VK_F1 + 11, 0x58, false},
    {KEY_F13, VK_F1 + 12, 0x64, false},
    {KEY_F14, VK_F1 + 13, 0x65, false},
    {KEY_F15, VK_F1 + 14, 0x66, false},
    {KEY_F16, VK_F1 + 15, 0x67, false},
    {KEY_F17, VK_F1 + 16, 0x68, false},
    {KEY_F18, VK_F1 + 17, 0x69, false},
    {KEY_F19, VK_F1 + 18, 0x6A, false},
    {KEY_F20, VK_F1 + 19, 0x6B, false},
    {KEY_F21, VK_F1 + 20, 0x6C, false},
    {KEY_F22, VK_F1 + 21, 0x6D, false},
    {KEY_F23, VK_F1 + 22, 0x6E, false},
    {KEY_F24, VK_F1 + 23, 0x76, false},
    {KEY_SYSRQ, kVkSnapshot, 0x37, true},  // the kernel names Print Screen after its Alt meaning
    {KEY_SCROLLLOCK, VK_SCROLL, 0x46, false},
    {KEY_PAUSE, VK_PAUSE, 0x45, false},
    {KEY_INSERT, VK_INSERT, 0x52, true},
    {KEY_HOME, VK_HOME, 0x47, true},
    {KEY_PAGEUP, VK_PRIOR, 0x49, true},
    {KEY_DELETE, VK_DELETE, 0x53, true},
    {KEY_END, VK_END, 0x4F, true},
    {KEY_PAGEDOWN, VK_NEXT, 0x51, true},
    {KEY_RIGHT, VK_RIGHT, 0x4D, true},
    {KEY_LEFT, VK_LEFT, 0x4B, true},
    {KEY_DOWN, VK_DOWN, 0x50, true},
    {KEY_UP, VK_UP, 0x48, true},
    {KEY_NUMLOCK, VK_NUMLOCK, 0x45, true},
    {KEY_KPSLASH, VK_DIVIDE, 0x35, true},
    {KEY_KPASTERISK, VK_MULTIPLY, 0x37, false},
    {KEY_KPMINUS, VK_SUBTRACT, 0x4A, false},
    {KEY_KPPLUS, VK_ADD, 0x4E, false},
    {KEY_KPENTER, VK_RETURN, 0x1C, true},
    {KEY_KP1, VK_NUMPAD0 + 1, 0x4F, false},
    {KEY_KP2, VK_NUMPAD0 + 2, 0x50, false},
    {KEY_KP3, VK_NUMPAD0 + 3, 0x51, false},
    {KEY_KP4, VK_NUMPAD0 + 4, 0x4B, false},
    {KEY_KP5, VK_NUMPAD0 + 5, 0x4C, false},
    {KEY_KP6, VK_NUMPAD0 + 6, 0x4D, false},
    {KEY_KP7, VK_NUMPAD0 + 7, 0x47, false},
    {KEY_KP8, VK_NUMPAD0 + 8, 0x48, false},
    {KEY_KP9, VK_NUMPAD0 + 9, 0x49, false},
    {KEY_KP0, VK_NUMPAD0 + 0, 0x52, false},
    {KEY_KPDOT, VK_DECIMAL, 0x53, false},
    {KEY_KPCOMMA, kVkSeparator, 0x7E, false},
    {KEY_COMPOSE, kVkApps, 0x5D, true},  // the menu key; the kernel calls it Compose
    {KEY_LEFTCTRL, VK_CONTROL, 0x1D, false},
    {KEY_LEFTSHIFT, VK_SHIFT, 0x2A, false},
    {KEY_LEFTALT, VK_MENU, 0x38, false},
    {KEY_LEFTMETA, VK_LWIN, 0x5B, true},
    {KEY_RIGHTCTRL, VK_CONTROL, 0x1D, true},
    {KEY_RIGHTSHIFT, VK_SHIFT, 0x36, false},
    {KEY_RIGHTALT, VK_MENU, 0x38, true},  // where the layout makes it Alt; as AltGr it is two keys (AppendKeyInput)
    {KEY_RIGHTMETA, VK_RWIN, 0x5C, true},
};

// Indexed by X key number, built once from the rows above.
struct Table {
  // Key numbers without a row keep the default virtualKey 0, which AppendKeyInput takes as no key.
  std::array<PlatformKey, kMaxKeycode + 1> byKeycode{};
  constexpr Table() {
    // KEY_A is 30, so its row lands at index 38. A row whose code plus 8 went beyond 255 would
    // stop the build, because the table is a constant expression.
    for (const Row& row : kRows) byKeycode[row.linuxCode + kEvdevOffset] = {row.virtualKey, row.scanCode, row.extended};
  }
};
constexpr Table kTable;

// Builds one event from a key already resolved. The caller decides systemKey, because the two
// halves of AltGr do not follow the usual rule.
InputEvent KeyInput(std::uint32_t window, bool pressed, const PlatformKey& key, bool systemKey, bool repeat) {
  InputEvent input = InputEvent::Of(pressed ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp, window);
  input.virtualKey = key.virtualKey;
  input.scanCode = key.scanCode;
  input.extendedKey = key.extendedKey;
  input.systemKey = systemKey;
  input.repeat = repeat;
  return input;
}

}  // namespace

// Position first, then symbol. On a French layout the key at KEY_Q's place (key number 24) types
// a: the table gives Q with scan code 0x10, the symbol changes the virtual key to A, and the scan
// code stays 0x10.
PlatformKey PlatformKeyFor(unsigned keycode, unsigned long keysym) {
  // Keeps the subtraction-free table index within its 256 entries. A key number outside 8 to 255
  // gives no key, even if its symbol is one KeyOfSymbol knows.
  if (keycode < kEvdevOffset || keycode > kMaxKeycode) return {};
  PlatformKey key = kTable.byKeycode[keycode];
  SymbolKey bySymbol;
  // Symbol 0, digits and punctuation end here with the position's key, whatever the layout makes
  // of them.
  if (!KeyOfSymbol(keysym, bySymbol)) return key;
  // This applies even where the table has no row, so a media key sent on a spare key number still
  // gets its code.
  key.virtualKey = bySymbol.virtualKey;
  // A letter keeps its position's scan code; a media key has none there.
  if (bySymbol.scanCode != 0) {
    // Scan code and prefix have to change together: 0x20 with the prefix is the mute key, without
    // it the D key.
    key.scanCode = bySymbol.scanCode;
    key.extendedKey = bySymbol.extendedKey;
  }
  return key;
}

bool IsSystemKey(UINT virtualKey, bool altHeld, bool ctrlHeld) {
  // Tested first so that Ctrl wins over the rest: Ctrl+F10 and Ctrl+Alt with another key are
  // ordinary keys.
  if (ctrlHeld) return false;
  // Alt is named by its own code as well, so its press counts as a system key whether or not
  // altHeld already includes it.
  return altHeld || virtualKey == VK_F10 || virtualKey == VK_MENU;
}

// Adds two events for AltGr, otherwise one or none, behind whatever the queue already holds.
void AppendKeyInput(const KeyChange& change, std::uint32_t window, std::deque<InputEvent>& out) {
  // This has to come before PlatformKeyFor, which does not know the AltGr symbol and would give a
  // lone Alt for the key at the right Alt's position.
  if (IsAltGrSymbol(change.keysym)) {
    // The keys AltGr stands for, as the table has them: the left Ctrl and
    // the right Alt.
    const PlatformKey ctrl = kTable.byKeycode[KEY_LEFTCTRL + kEvdevOffset];
    const PlatformKey alt = kTable.byKeycode[KEY_RIGHTALT + kEvdevOffset];
    // IsSystemKey is not asked here: with ctrlHeld false it would make the Alt half a system key.
    for (const PlatformKey& part : change.pressed ? std::array{ctrl, alt} : std::array{alt, ctrl})
      out.push_back(KeyInput(window, change.pressed, part, false, change.repeat));
    return;
  }
  // The system-key rule below is applied to this resolved key, after the symbol has had its say,
  // and not to the bare position.
  const PlatformKey key = PlatformKeyFor(change.keycode, change.keysym);
  if (key.virtualKey == 0) return;
  out.push_back(KeyInput(window, change.pressed, key, IsSystemKey(key.virtualKey, change.altHeld, change.ctrlHeld),
                         change.repeat));
}

}  // namespace platform::desktop
