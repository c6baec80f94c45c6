/*
 * Checks, style by style, that the icon bits of a Win32 message box style pick the matching SDL
 * message box flag, and that a style without an icon gives 0.
 */
#include "host/sdl/sdl_message_box.h"

#include <gtest/gtest.h>

namespace platform::sdl {
namespace {

TEST(MessageBoxFlags, IconOfTheStyleBecomesSdlsBoxKind) {
  struct Case {
    const char* label;
    UINT style;
    Uint32 flags;
  } const cases[] = {
      {"no icon", MB_OK, 0},
      {"exclamation (the information box's 0x30)", 0x30, SDL_MESSAGEBOX_WARNING},
      {"hand", MB_ICONHAND, SDL_MESSAGEBOX_ERROR},
      {"asterisk", MB_ICONASTERISK, SDL_MESSAGEBOX_INFORMATION},
      {"question", MB_ICONQUESTION, SDL_MESSAGEBOX_INFORMATION},
      {"bits outside the icon field are ignored", MB_ICONHAND | 0x1000, SDL_MESSAGEBOX_ERROR},
  };
  for (const Case& c : cases) {
    // Names the table row in a failure, where only flag values would show.
    SCOPED_TRACE(c.label);
    EXPECT_EQ(MessageBoxFlagsFor(c.style), c.flags);
  }
}

}  // namespace
}  // namespace platform::sdl
