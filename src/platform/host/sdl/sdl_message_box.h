// How the platform's message-box styles map onto SDL's boxes.
#pragma once

#include <windows.h>

#include <SDL_messagebox.h>

namespace platform::sdl {

// The SDL box flags for a MessageBoxA style's icon: MB_ICONHAND as an error,
// MB_ICONEXCLAMATION as a warning, MB_ICONASTERISK (and MB_ICONQUESTION,
// which SDL has no picture for) as information, no icon as 0.
Uint32 MessageBoxFlagsFor(UINT style);

}  // namespace platform::sdl
