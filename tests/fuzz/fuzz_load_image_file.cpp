// libFuzzer target: LoadImageA(LR_LOADFROMFILE) over arbitrary file bytes
// (a memory file, so each run reads no disk), and what the saver does with a
// bitmap it loaded: its size, a memory DC, a stretched copy by colour into
// 8-bit surface pixels, a pixel read back.
#include "gdi/pixel_dc.h"
#include "reset.h"
#include "resources.h"

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void UseBitmap(HANDLE bitmap) {
  BITMAP info{};
  if (GetObjectA(bitmap, sizeof info, &info) != static_cast<int>(sizeof info)) __builtin_trap();
  static std::array<PALETTEENTRY, 256> palette = [] {
    std::array<PALETTEENTRY, 256> p{};
    for (int i = 0; i < 256; ++i) p[static_cast<std::size_t>(i)] = {static_cast<BYTE>(i), static_cast<BYTE>(i * 5), static_cast<BYTE>(255 - i), 0};
    return p;
  }();
  std::vector<BYTE> pixels(16 * 12);
  HDC surface = platform::gdi::CreateDCOverPixels({pixels.data(), 16, 12, 16, palette.data()});
  HDC memory = CreateCompatibleDC(nullptr);
  SelectObject(memory, bitmap);
  StretchBlt(surface, 0, 0, 16, 12, memory, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
  StretchBlt(surface, -3, -2, 20, 17, memory, 1, 1, info.bmWidth, info.bmHeight, SRCCOPY);
  GetPixel(memory, info.bmWidth - 1, info.bmHeight - 1);
  DeleteDC(memory);
  platform::gdi::DeleteDCOverPixels(surface);
  if (!DeleteObject(bitmap)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::ResetGdiState();
  platform::testing::ClearProgramResources();
  platform::testing::SetMemoryFiles({{"QUORVALIN", std::vector<std::uint8_t>(data, data + size)}});
  if (HANDLE bitmap = LoadImageA(nullptr, "QUORVALIN", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION)) {
    UseBitmap(bitmap);
  }
  // Scaled while loading, as the saver may ask.
  if (HANDLE bitmap = LoadImageA(nullptr, "QUORVALIN", IMAGE_BITMAP, 7, 3, LR_LOADFROMFILE | LR_CREATEDIBSECTION)) {
    UseBitmap(bitmap);
  }
  return 0;
}
