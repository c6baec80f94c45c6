// The saver shell: entry, run modes, start-up order, the main loop, and the
// full-screen window with its window procedure.
#pragma once

#include <windows.h>

// Nonzero while idle turns of the main loop render frames. 0 at start;
// InitSaver sets it as its last step, the close steps clear it; only the main
// loop reads it.
extern int active;

// Set by the first close request that is acted on; never cleared. Keeps a
// request that arrives while the window is being destroyed from asking for a
// second destruction.
extern int closing;

// WM_MOUSEMOVE messages the saver window has received since its creation,
// whatever caused them; never reset. The fifth and every later one closes.
extern int mouseMoves;

extern const char kSaverClassName[];  // "DirectXScreenSaverClass"
extern const char kSaverTitle[];      // "DirectX Quorvalin"
extern const char kInfoCaption[];     // the information box's caption
extern const char kInfoText[];        // the information box's text

// Saver mode's start-up, in order: the window, the sprite table, the display,
// then active. Returns 1, or 0 when the window cannot be made (nothing is
// shown) or the display set-up failed (the user has been told and the window
// is gone). Called once, from WinMain.
int InitSaver(HINSTANCE instance, int showCommand);

// Registers the window class and creates the borderless pop-up covering the
// screen (its size read before the display mode changes), then shows, paints
// and focuses it. The window handle, or none when creation fails.
HWND CreateSaverWindow(HINSTANCE instance, int showCommand);

// The window procedure: hides the cursor on creation; turns a key other than
// F10, a left or right button press, the fifth mouse movement or the loss of
// the activation into one close request; on destruction releases the
// display, shows the cursor again and posts the quit message with 0.
LRESULT CALLBACK SaverWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
