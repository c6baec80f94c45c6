// The DirectDraw objects through which the saver draws, and their whole life:
// built once at start-up, restored after the display takes their memory,
// given back when the saver window is destroyed.
#pragma once

#include <ddraw.h>

// Every reference is empty while its object is not held; all start empty.
// No other reference is held while directDraw is empty. backBuffer belongs to
// primary's flipping chain: valid exactly as long as primary is held, never
// restored or released by itself.
struct DisplayState {
  IDirectDraw* directDraw;
  IDirectDrawSurface* primary;
  IDirectDrawSurface* backBuffer;
  IDirectDrawPalette* palette;      // may stay empty: the saver runs without one
  IDirectDrawSurface* spriteSheet;  // black is its source colour key
};

extern DisplayState displayState;

// The set-up step that failed, as shown to the user.
enum InitStep : int {
  kInitStepDirectDraw = 1,
  kInitStepCooperativeLevel = 2,
  kInitStepDisplayMode = 3,
  kInitStepPrimarySurface = 4,
  kInitStepBackBuffer = 5,
  kInitStepSpriteSheet = 6,
};

// Builds the display for the saver window: the DirectDraw object, exclusive
// full-screen access, 640 x 480 x 8, the primary surface with one back buffer,
// the sheet's palette on the primary, the sprite sheet with black as its key.
// Returns 1 with directDraw, primary, backBuffer and spriteSheet held (palette
// unless it could not be made). On a failed step returns 0 after
// ReportInitFailure: the user has been told the step's code, everything built
// is given back, and the window has been destroyed. Sets no flag itself.
int SetUpDisplay(HWND window);

// Gives back everything held, then shows "DirectDraw Initializaition
// Failed!\nError Code is <code>" in a box owned by the window, then destroys
// the window. Always returns 0.
int ReportInitFailure(HWND window, int code);

// Restores primary (which brings its back buffer back) and then the sprite
// sheet, and copies the sheet's picture in again. Returns DD_OK, or the
// result of the first restore that failed (the sheet is then neither
// restored nor reloaded). A failed reload is not reported. Neither the
// palette nor the colour key is set again. Only while primary and
// spriteSheet are held.
HRESULT RestoreSurfaces();

// Releases primary (with its back buffer), the sprite sheet, the palette and
// the DirectDraw object, in that order, emptying each reference; the display
// mode goes back with the DirectDraw object. Does nothing when directDraw is
// empty, so it is safe to repeat and to call before any set-up.
void ReleaseDisplay();
