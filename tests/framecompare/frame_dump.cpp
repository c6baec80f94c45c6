// frame_dump <output file> [bitmap file...]
//
// Sets up the display exactly as the saver does (SetUpDisplay on a pop-up
// window), then, for each case of a fixed list, fills the sprite table,
// composes one frame with the saver's ComposeFrame and writes the composed
// page and the display palette to the output file (dump_file.h). Before the
// cases it writes what the loaders gave: the palette LoadPaletteFromBitmap
// makes for "QUORVALIN", the pixels of a sheet surface fresh from
// CreateSurfaceFromBitmap, and the surface values MatchColorToSurface finds
// for a set of colours; after them, the back buffer after the last flip and
// what the platform answers where no frame shows it (platform_answers.h),
// what the loaders make of each bitmap file named (file_loaders.h), and last
// the saver's restore after a change of display mode.
//
// The same source is built for both targets: against the real DirectDraw
// (a Windows console program, run under Wine by the tests) and against our
// own layer (a Linux program on the in-memory host). Two dumps from the two
// are meant to be identical; compare_dumps.py says where they are not.
//
// Which page is read: ComposeFrame ends with Flip, which makes the page just
// drawn the visible one, so the primary surface holds the composed page and
// the back buffer the one shown before. Lock on the primary returns the
// page's own memory, the palette indices as drawn, not a picture of the
// screen, and it does so on both targets; reading the back buffer instead
// would need the flip to be left out, which ComposeFrame does not offer.
//
// Exit status: 0 with the dump written; 1 when the display could not be set
// up (the set-up has shown its message); 2 on a usage or file error.
#include <windows.h>
#include <ddraw.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "anim/compose_frame.h"
#include "anim/screen.h"
#include "anim/sprite_table.h"
#include "display/bitmap_loaders.h"
#include "display/display_state.h"
#include "dump_file.h"
#include "file_loaders.h"
#include "frame_cases.h"
#include "platform_answers.h"
#include "support/saver_state.h"
#include "surface_reading.h"

namespace {

constexpr char kBitmapName[] = "QUORVALIN";
constexpr char kWindowClass[] = "QuorvalinFrameDump";

// A black pop-up over the whole screen, as the saver's window is, but with
// the default window procedure: nothing here reacts to input.
HWND CreateDumpWindow(HINSTANCE instance) {
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = instance;
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = kWindowClass;
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(0, kWindowClass, "Quorvalin frame dump", WS_POPUP, 0, 0,
                                GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                                instance, nullptr);
  if (!window) return nullptr;
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  SetFocus(window);
  return window;
}

// Messages the platform posts around the mode change are handled before each
// frame, as the saver's main loop would.
void PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

// What the loaders give on this platform, apart from the display's own
// objects: a second palette and a second sheet, made and given back here.
bool DumpLoaders(DumpFile& dump) {
  IDirectDrawPalette* palette = LoadPaletteFromBitmap(displayState.directDraw, kBitmapName);
  bool ok = DumpPalette(dump, "loader.palette-from-bitmap", palette);
  if (palette) palette->Release();
  ok &= DumpSheetFromBitmap(dump, "loader.sheet-from-bitmap");

  // The sheet's value for each colour, by way of a write through its device
  // context: exact palette colours and colours between them.
  DumpMatchedColors(dump, "loader.match-colors",
                    {RGB(0, 0, 0), RGB(255, 255, 255), RGB(2, 1, 0), RGB(236, 244, 255), RGB(1, 1, 1),
                     RGB(128, 128, 128), RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(200, 100, 50),
                     RGB(255, 255, 0), RGB(64, 32, 16), RGB(254, 254, 254), RGB(3, 2, 1)});
  return ok;
}

// The display as the set-up leaves it, before any frame.
bool DumpDisplay(DumpFile& dump) {
  bool ok = DumpPalette(dump, "display.palette", displayState.palette);
  ok &= DumpSurface(dump, "display.sheet", displayState.spriteSheet);

  DDSURFACEDESC description = {};
  description.dwSize = sizeof(description);
  const HRESULT described = displayState.primary->GetSurfaceDesc(&description);
  char text[160];
  std::snprintf(text, sizeof(text), "result %s size %lux%lu bits %lu palettized %d", Hex(static_cast<DWORD>(described)).c_str(),
                static_cast<unsigned long>(description.dwWidth), static_cast<unsigned long>(description.dwHeight),
                static_cast<unsigned long>(description.ddpfPixelFormat.dwRGBBitCount),
                (description.ddpfPixelFormat.dwFlags & DDPF_PALETTEINDEXED8) ? 1 : 0);
  dump.Note("display.primary-description", text);
  return ok;
}

void FillSprites(const FrameCase& frameCase) {
  for (int i = 0; i < kSpriteCount; ++i) {
    const std::size_t from = std::min(static_cast<std::size_t>(i), frameCase.sprites.size() - 1);
    const Placement& placement = frameCase.sprites[from];
    sprites[i] = saver_test::SpriteAt(placement.x, placement.y, placement.frame);
  }
}

// The table as filled, "x,y,frame" per record, so a reader can work out
// what the page should hold.
std::string TableText() {
  std::string text;
  for (const Sprite& sprite : sprites)
    text += std::to_string(sprite.x) + "," + std::to_string(sprite.y) + "," + std::to_string(sprite.frame) + "\n";
  return text;
}

bool DumpCases(DumpFile& dump) {
  bool ok = true;
  for (const FrameCase& frameCase : FrameCases()) {
    PumpMessages();
    FillSprites(frameCase);
    dump.Note("case." + frameCase.name + ".table", TableText());
    ComposeFrame();
    ok &= DumpSurface(dump, "case." + frameCase.name + ".page", displayState.primary);
    ok &= DumpPalette(dump, "case." + frameCase.name + ".palette", displayState.palette);
  }
  // The flip exchanged the pages: the back buffer now holds the page shown
  // before, that of the case before the last.
  ok &= DumpSurface(dump, "flip.back-buffer-after-last-case", displayState.backBuffer);
  return ok;
}

// A change of display mode takes the surfaces' memory on the platform: the
// saver's next frame meets DDERR_SURFACELOST, restores the surfaces and
// reloads the sheet, and the frame after that must be whole again. The sheet
// and a page after the restore are records (the page with the last case's
// table, so it must equal that case's page); what the calls answer while the
// surfaces are lost is a note (see compare_dumps.py on how Wine differs).
void DumpRestoreAfterModeChange(DumpFile& dump) {
  std::string text;
  auto answer = [&text](const char* what, HRESULT result) {
    text += std::string(what) + " " + Hex(static_cast<DWORD>(result)) + "\n";
  };
  answer("SetDisplayMode 800x600", displayState.directDraw->SetDisplayMode(800, 600, kScreenBits));
  answer("SetDisplayMode 640x480", displayState.directDraw->SetDisplayMode(kScreenWidth, kScreenHeight, kScreenBits));
  PumpMessages();
  DDBLTFX fill = {};
  fill.dwSize = sizeof(fill);
  answer("Blt on the back buffer", displayState.backBuffer->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fill));
  RECT cell = {0, 0, kFrameWidth - 1, kFrameHeight - 1};
  answer("BltFast from the sheet",
         displayState.backBuffer->BltFast(0, 0, displayState.spriteSheet, &cell, DDBLTFAST_SRCCOLORKEY));
  answer("Flip", displayState.primary->Flip(nullptr, 0));
  // The saver's frame: its clear meets the loss, restores and drops the frame.
  ComposeFrame();
  answer("Blt after the frame that restored",
         displayState.backBuffer->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fill));
  dump.Note("restore.answers", text);
  DumpSurface(dump, "restore.sheet", displayState.spriteSheet);
  ComposeFrame();
  DumpSurface(dump, "restore.page-of-the-last-case", displayState.primary);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: frame_dump <output file> [bitmap file...]\n");
    return 2;
  }
  DumpFile dump(argv[1]);
  if (!dump.ok()) {
    std::fprintf(stderr, "frame_dump: cannot write %s\n", argv[1]);
    return 2;
  }
  HWND window = CreateDumpWindow(GetModuleHandleA(nullptr));
  if (!window) {
    std::fprintf(stderr, "frame_dump: no window\n");
    return 1;
  }
  // On failure the set-up has told the user, given everything back and
  // destroyed the window.
  if (!SetUpDisplay(window)) {
    std::fprintf(stderr, "frame_dump: the display could not be set up\n");
    return 1;
  }
  PumpMessages();
  bool ok = DumpLoaders(dump);
  ok &= DumpDisplay(dump);
  ok &= DumpCases(dump);
  DumpPlatformAnswers(dump);
  DumpFileLoaders(dump, std::vector<std::string>(argv + 2, argv + argc));
  DumpRestoreAfterModeChange(dump);
  ReleaseDisplay();
  DestroyWindow(window);
  if (!dump.Close()) {
    std::fprintf(stderr, "frame_dump: writing %s failed\n", argv[1]);
    return 2;
  }
  return ok ? 0 : 1;
}
