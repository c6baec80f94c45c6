// WinMain: the run mode from the command-line tail, and saver mode's main
// loop, which renders a frame in every idle turn.
#include "shell/shell.h"

#include "anim/motion.h"
#include "anim/sprite_table.h"
#include "display/display_state.h"

int active = 0;

const char kInfoCaption[] = "This screen saver has no options.";
const char kInfoText[] =
    "Quorvalin Screen Saver version.1.2\n"
    "\n"
    "Thirty discs turning end over end, drifting across the screen:\n"
    "a DirectDraw screen saver at 640 x 480 in 256 colours.\n"
    "Free software. Its sources, build notes and issue tracker\n"
    "live in the Quorvalin project's repository.\n";

namespace {

// Compares exactly the tail's first two bytes; stops at the first byte that
// differs, so a shorter tail is never read past its end.
bool TailStartsWith(const char* tail, char lead, char letter) {
  return tail[0] == lead && tail[1] == letter;
}

int RunMainLoop() {
  MSG message;
  for (;;) {
    if (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!GetMessageA(&message, nullptr, 0, 0)) return static_cast<int>(message.wParam);
      TranslateMessage(&message);
      DispatchMessageA(&message);
    } else if (active) {
      UpdateFrame();
    } else {
      WaitMessage();
    }
  }
}

}  // namespace

int InitSaver(HINSTANCE instance, int showCommand) {
  HWND window = CreateSaverWindow(instance, showCommand);
  if (!window) return 0;
  InitSprites();
  if (!SetUpDisplay(window)) return 0;
  active = 1;
  return 1;
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int nCmdShow) {
  // A saver window anywhere means a copy is already running: every later
  // start, in any mode, ends here.
  if (FindWindowA(kSaverClassName, nullptr)) return 0;
  const char* tail = lpCmdLine ? lpCmdLine : "";
  if (TailStartsWith(tail, '/', 'p') || TailStartsWith(tail, '/', 'P')) return 0;
  if (TailStartsWith(tail, '/', 'c') || TailStartsWith(tail, '/', 'C')) {
    MessageBoxA(nullptr, kInfoText, kInfoCaption, MB_ICONEXCLAMATION);
    return 0;
  }
  if (!InitSaver(hInstance, nCmdShow)) return 0;
  return RunMainLoop();
}
