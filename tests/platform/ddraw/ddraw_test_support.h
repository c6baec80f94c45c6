// What the DirectDraw tests share: a fixture with a fresh layer and a shown
// saver-like window, the set-up steps the saver makes, and small builders of
// descriptions, fills and pictures.
#pragma once

#include <ddraw.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform_testing.h"

namespace ddraw_test {

// The surface description the saver passes for its primary chain.
DDSURFACEDESC PrimaryDesc(DWORD backBuffers = 1);
// An off-screen description of the given size and capabilities.
DDSURFACEDESC OffscreenDesc(DWORD width, DWORD height, DWORD caps = DDSCAPS_OFFSCREENPLAIN);
DDSURFACEDESC EmptyDesc();
DDBLTFX FillFx(DWORD colour);

// 256 colours, every one different from the others, none black but 0 and
// white at 255 (the entries a palette without DDPCAPS_ALLOW256 keeps).
std::array<PALETTEENTRY, 256> DistinctColours();

// Writes every pixel of a surface through Lock; the surface must be usable.
void Paint(IDirectDrawSurface* surface, const std::function<std::uint8_t(int x, int y)>& pixel);

// Saves the frame as <test name>-<label>.ppm in the working directory, so a
// failed comparison can be looked at.
void SaveForInspection(const platform::testing::DirectDrawFrame& frame, const std::string& label);

class DirectDrawTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The saver's set-up, one step at a time; each asserts its success.
  void CreateDirectDraw();
  void TakeExclusiveMode();
  void SetMode();
  void CreateChain();
  void AttachPalette(const std::array<PALETTEENTRY, 256>& colours = DistinctColours());
  // All of the above.
  void SetUpDisplay();
  // The display as the saver sets it up, with pacing off and a 684 x 476
  // off-screen surface in `sheet`.
  void SetUpDisplayAndSheet();

  // An off-screen surface, or nullptr (with the failure in *result).
  IDirectDrawSurface* MakeSurface(DWORD width, DWORD height, DWORD caps = DDSCAPS_OFFSCREENPLAIN,
                                  HRESULT* result = nullptr);

  HWND window = nullptr;
  IDirectDraw* directDraw = nullptr;
  IDirectDrawSurface* primary = nullptr;
  IDirectDrawSurface* backBuffer = nullptr;
  IDirectDrawPalette* palette = nullptr;
  IDirectDrawSurface* sheet = nullptr;
};

}  // namespace ddraw_test
