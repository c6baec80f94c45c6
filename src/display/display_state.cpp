#include "display/display_state.h"

#include "anim/screen.h"
#include "display/bitmap_loaders.h"
#include "display/still_drawing.h"
#include "shell/shell.h"

DisplayState displayState;

namespace {
constexpr char kBitmapName[] = "QUORVALIN";

template <typename Object>
void ReleaseAndEmpty(Object*& object) {
  if (object) {
    object->Release();
    object = nullptr;
  }
}

// Takes the DirectDraw object, exclusive access and the display mode.
int SetUpDirectDraw(HWND window) {
  IDirectDraw* directDraw = nullptr;
  if (DirectDrawCreate(nullptr, &directDraw, nullptr) != DD_OK) return kInitStepDirectDraw;
  displayState.directDraw = directDraw;
  if (directDraw->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT) != DD_OK)
    return kInitStepCooperativeLevel;
  if (directDraw->SetDisplayMode(kScreenWidth, kScreenHeight, kScreenBits) != DD_OK) return kInitStepDisplayMode;
  return 0;
}

// The visible page and the one back buffer every frame is drawn into.
int SetUpFlippingChain() {
  DDSURFACEDESC description = {};
  description.dwSize = sizeof(description);
  description.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  description.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  description.dwBackBufferCount = 1;
  IDirectDrawSurface* primary = nullptr;
  if (displayState.directDraw->CreateSurface(&description, &primary, nullptr) != DD_OK)
    return kInitStepPrimarySurface;
  displayState.primary = primary;

  DDSCAPS backBufferCaps = {};
  backBufferCaps.dwCaps = DDSCAPS_BACKBUFFER;
  IDirectDrawSurface* backBuffer = nullptr;
  if (primary->GetAttachedSurface(&backBufferCaps, &backBuffer) != DD_OK) return kInitStepBackBuffer;
  displayState.backBuffer = backBuffer;
  return 0;
}

// The palette goes on the primary before the sheet is filled, so the sheet's
// colours arrive in it unchanged.
int SetUpSpriteSheet() {
  displayState.palette = LoadPaletteFromBitmap(displayState.directDraw, kBitmapName);
  if (displayState.palette) displayState.primary->SetPalette(displayState.palette);

  displayState.spriteSheet = CreateSurfaceFromBitmap(displayState.directDraw, kBitmapName, 0, 0);
  if (!displayState.spriteSheet) return kInitStepSpriteSheet;
  SetSourceColorKey(displayState.spriteSheet, RGB(0, 0, 0));

  // A lock and unlock with nothing between them waits out any drawing the
  // driver still has pending on the new sheet.
  DDSURFACEDESC description = {};
  description.dwSize = sizeof(description);
  RepeatWhileStillDrawing([&] { return displayState.spriteSheet->Lock(nullptr, &description, 0, nullptr); });
  displayState.spriteSheet->Unlock(nullptr);
  return 0;
}
}  // namespace

int SetUpDisplay(HWND window) {
  int failedStep = SetUpDirectDraw(window);
  if (!failedStep) failedStep = SetUpFlippingChain();
  if (!failedStep) failedStep = SetUpSpriteSheet();
  if (failedStep) return ReportInitFailure(window, failedStep);
  return 1;
}

int ReportInitFailure(HWND window, int code) {
  char text[100];
  wsprintfA(text, "DirectDraw Initializaition Failed!\nError Code is %d", code);
  ReleaseDisplay();
  MessageBoxA(window, text, kSaverTitle, MB_OK);
  DestroyWindow(window);
  return 0;
}

HRESULT RestoreSurfaces() {
  HRESULT result = displayState.primary->Restore();
  if (result != DD_OK) return result;
  result = displayState.spriteSheet->Restore();
  if (result != DD_OK) return result;
  ReloadBitmapIntoSurface(displayState.spriteSheet, kBitmapName);
  return DD_OK;
}

void ReleaseDisplay() {
  if (!displayState.directDraw) return;
  ReleaseAndEmpty(displayState.primary);
  displayState.backBuffer = nullptr;  // went with primary's chain
  ReleaseAndEmpty(displayState.spriteSheet);
  ReleaseAndEmpty(displayState.palette);
  ReleaseAndEmpty(displayState.directDraw);
}
