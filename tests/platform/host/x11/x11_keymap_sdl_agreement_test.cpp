// The two hosts must give the saver the same key codes, so a key position
// means the same to the X11 host as to the SDL one.

// gtest first: X.h's None is a macro that would rename gtest's own.
#include <gtest/gtest.h>

#include "host/sdl/sdl_keymap.h"
#include "host/desktop/key_map.h"

#include <X11/X.h>
#include <X11/keysym.h>
#include <linux/input-event-codes.h>

#include <set>

namespace platform {
namespace {

// One key position as the kernel numbers it and as SDL (after USB's usage
// table) does.
struct Position {
  const char* label;
  unsigned linuxCode;
  SDL_Scancode scancode;
};

#define POSITION(linux, sdl) {#linux, linux, SDL_SCANCODE_##sdl}

constexpr Position kPositions[] = {
    POSITION(KEY_A, A), POSITION(KEY_B, B), POSITION(KEY_C, C), POSITION(KEY_D, D),
    POSITION(KEY_E, E), POSITION(KEY_F, F), POSITION(KEY_G, G), POSITION(KEY_H, H),
    POSITION(KEY_I, I), POSITION(KEY_J, J), POSITION(KEY_K, K), POSITION(KEY_L, L),
    POSITION(KEY_M, M), POSITION(KEY_N, N), POSITION(KEY_O, O), POSITION(KEY_P, P),
    POSITION(KEY_Q, Q), POSITION(KEY_R, R), POSITION(KEY_S, S), POSITION(KEY_T, T),
    POSITION(KEY_U, U), POSITION(KEY_V, V), POSITION(KEY_W, W), POSITION(KEY_X, X),
    POSITION(KEY_Y, Y), POSITION(KEY_Z, Z),
    POSITION(KEY_1, 1), POSITION(KEY_2, 2), POSITION(KEY_3, 3), POSITION(KEY_4, 4),
    POSITION(KEY_5, 5), POSITION(KEY_6, 6), POSITION(KEY_7, 7), POSITION(KEY_8, 8),
    POSITION(KEY_9, 9), POSITION(KEY_0, 0),
    POSITION(KEY_ENTER, RETURN), POSITION(KEY_ESC, ESCAPE), POSITION(KEY_BACKSPACE, BACKSPACE),
    POSITION(KEY_TAB, TAB), POSITION(KEY_SPACE, SPACE), POSITION(KEY_MINUS, MINUS),
    POSITION(KEY_EQUAL, EQUALS), POSITION(KEY_LEFTBRACE, LEFTBRACKET),
    POSITION(KEY_RIGHTBRACE, RIGHTBRACKET), POSITION(KEY_BACKSLASH, BACKSLASH),
    // The kernel has one code for the US backslash and the ISO key left of Return.
    POSITION(KEY_BACKSLASH, NONUSHASH),
    POSITION(KEY_SEMICOLON, SEMICOLON), POSITION(KEY_APOSTROPHE, APOSTROPHE),
    POSITION(KEY_GRAVE, GRAVE), POSITION(KEY_COMMA, COMMA), POSITION(KEY_DOT, PERIOD),
    POSITION(KEY_SLASH, SLASH), POSITION(KEY_102ND, NONUSBACKSLASH), POSITION(KEY_CAPSLOCK, CAPSLOCK),
    POSITION(KEY_F1, F1), POSITION(KEY_F2, F2), POSITION(KEY_F3, F3), POSITION(KEY_F4, F4),
    POSITION(KEY_F5, F5), POSITION(KEY_F6, F6), POSITION(KEY_F7, F7), POSITION(KEY_F8, F8),
    POSITION(KEY_F9, F9), POSITION(KEY_F10, F10), POSITION(KEY_F11, F11), POSITION(KEY_F12, F12),
    POSITION(KEY_F13, F13), POSITION(KEY_F14, F14), POSITION(KEY_F15, F15), POSITION(KEY_F16, F16),
    POSITION(KEY_F17, F17), POSITION(KEY_F18, F18), POSITION(KEY_F19, F19), POSITION(KEY_F20, F20),
    POSITION(KEY_F21, F21), POSITION(KEY_F22, F22), POSITION(KEY_F23, F23), POSITION(KEY_F24, F24),
    POSITION(KEY_SYSRQ, PRINTSCREEN), POSITION(KEY_SCROLLLOCK, SCROLLLOCK), POSITION(KEY_PAUSE, PAUSE),
    POSITION(KEY_INSERT, INSERT), POSITION(KEY_HOME, HOME), POSITION(KEY_PAGEUP, PAGEUP),
    POSITION(KEY_DELETE, DELETE), POSITION(KEY_END, END), POSITION(KEY_PAGEDOWN, PAGEDOWN),
    POSITION(KEY_RIGHT, RIGHT), POSITION(KEY_LEFT, LEFT), POSITION(KEY_DOWN, DOWN), POSITION(KEY_UP, UP),
    POSITION(KEY_NUMLOCK, NUMLOCKCLEAR), POSITION(KEY_KPSLASH, KP_DIVIDE),
    POSITION(KEY_KPASTERISK, KP_MULTIPLY), POSITION(KEY_KPMINUS, KP_MINUS), POSITION(KEY_KPPLUS, KP_PLUS),
    POSITION(KEY_KPENTER, KP_ENTER), POSITION(KEY_KP1, KP_1), POSITION(KEY_KP2, KP_2),
    POSITION(KEY_KP3, KP_3), POSITION(KEY_KP4, KP_4), POSITION(KEY_KP5, KP_5), POSITION(KEY_KP6, KP_6),
    POSITION(KEY_KP7, KP_7), POSITION(KEY_KP8, KP_8), POSITION(KEY_KP9, KP_9), POSITION(KEY_KP0, KP_0),
    POSITION(KEY_KPDOT, KP_PERIOD), POSITION(KEY_KPCOMMA, KP_COMMA), POSITION(KEY_COMPOSE, APPLICATION),
    POSITION(KEY_LEFTCTRL, LCTRL), POSITION(KEY_LEFTSHIFT, LSHIFT), POSITION(KEY_LEFTALT, LALT),
    POSITION(KEY_LEFTMETA, LGUI), POSITION(KEY_RIGHTCTRL, RCTRL), POSITION(KEY_RIGHTSHIFT, RSHIFT),
    POSITION(KEY_RIGHTALT, RALT), POSITION(KEY_RIGHTMETA, RGUI),
    // Positions neither host has a code for.
    POSITION(KEY_KPEQUAL, KP_EQUALS), POSITION(KEY_MUTE, MUTE), POSITION(KEY_VOLUMEUP, VOLUMEUP),
    POSITION(KEY_NEXTSONG, AUDIONEXT), POSITION(KEY_SLEEP, SLEEP), POSITION(KEY_RO, INTERNATIONAL1),
    POSITION(KEY_YEN, INTERNATIONAL3), POSITION(KEY_HENKAN, INTERNATIONAL4), POSITION(KEY_HANGEUL, LANG1),
    POSITION(KEY_HANJA, LANG2), POSITION(KEY_HELP, HELP), POSITION(KEY_STOP, STOP),
};

#undef POSITION

constexpr unsigned kEvdevOffset = 8;

void ExpectSameKey(const desktop::PlatformKey& x11Key, const sdl::PlatformKey& sdlKey) {
  EXPECT_EQ(x11Key.virtualKey, sdlKey.virtualKey);
  EXPECT_EQ(x11Key.scanCode, sdlKey.scanCode);
  EXPECT_EQ(x11Key.extendedKey, sdlKey.extendedKey);
}

TEST(X11KeymapAgreesWithSdl, EveryPositionGivesTheSameKey) {
  for (const Position& p : kPositions) {
    SCOPED_TRACE(p.label);
    ExpectSameKey(desktop::PlatformKeyFor(p.linuxCode + kEvdevOffset, NoSymbol),
                  sdl::PlatformKeyFor(p.scancode, SDLK_UNKNOWN));
  }
}

TEST(X11KeymapAgreesWithSdl, ALetterOfTheLayoutDecidesTheSameWayOnEveryPosition) {
  for (const Position& p : kPositions) {
    SCOPED_TRACE(p.label);
    ExpectSameKey(desktop::PlatformKeyFor(p.linuxCode + kEvdevOffset, XK_j), sdl::PlatformKeyFor(p.scancode, SDLK_j));
  }
}

// Every position the X11 host has a code for is one the comparison above
// covers: it knows no key the SDL host would drop.
TEST(X11KeymapAgreesWithSdl, KnowsNoPositionBeyondTheComparedOnes) {
  std::set<unsigned> compared;
  for (const Position& p : kPositions) compared.insert(p.linuxCode + kEvdevOffset);
  for (unsigned keycode = 0; keycode <= 255; ++keycode) {
    if (compared.count(keycode)) continue;
    SCOPED_TRACE(testing::Message() << "key number " << keycode << " (kernel code " << int(keycode) - 8 << ")");
    EXPECT_EQ(desktop::PlatformKeyFor(keycode, NoSymbol).virtualKey, 0u);
  }
}

}  // namespace
}  // namespace platform
