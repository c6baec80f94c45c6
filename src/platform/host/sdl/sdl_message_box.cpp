/*
 * Only the icon bits of the style decide the result; button and default-button bits are masked off
 * before the switch.
 */
#include "host/sdl/sdl_message_box.h"

namespace platform::sdl {

Uint32 MessageBoxFlagsFor(UINT style) {
  switch (style & MB_ICONMASK) {
    case MB_ICONHAND: return SDL_MESSAGEBOX_ERROR;
    case MB_ICONEXCLAMATION: return SDL_MESSAGEBOX_WARNING;
    case MB_ICONASTERISK:
    case MB_ICONQUESTION: return SDL_MESSAGEBOX_INFORMATION;
    default: return 0;
  }
}

}  // namespace platform::sdl
