// Which of SDL's video drivers give the saver a real display.
#pragma once

namespace platform::sdl {

// The drivers SDL falls back to when there is no display: they accept
// windows and frames and show them nowhere.
bool ShowsNothing(const char* driver);

// Whether the driver was asked for by name in SDL_VIDEODRIVER (a name or a
// comma-separated list, any case).
bool AskedFor(const char* driver, const char* requested);

}  // namespace platform::sdl
