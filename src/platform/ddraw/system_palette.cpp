// The colours of an 8-bit display before a program sets its own palette.
#include <array>

#include "ddraw/device.h"

namespace platform::ddraw {
namespace {

std::array<PALETTEENTRY, 256> MakeSystemPalette() {
  // The twenty static colours the platform reserves: ten at the start, ten
  // at the end.
  constexpr BYTE kFirst[10][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
                                  {128, 0, 128}, {0, 128, 128}, {192, 192, 192}, {192, 220, 192}, {166, 202, 240}};
  constexpr BYTE kLast[10][3] = {{255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},   {0, 255, 0},
                                 {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255}, {255, 255, 255}};
  std::array<PALETTEENTRY, 256> entries{};
  for (int i = 0; i < 10; ++i) {
    entries[i] = {kFirst[i][0], kFirst[i][1], kFirst[i][2], 0};
    entries[246 + i] = {kLast[i][0], kLast[i][1], kLast[i][2], 0};
  }
  // Between them the platform's default 8-bit colour table: the index's
  // bits 0-2 give red, 3-5 green and 6-7 blue, each the top bits of its
  // channel. A device context on a surface with no palette anywhere reads
  // and matches through these, as the platform's does.
  for (int i = 10; i < 246; ++i)
    entries[i] = {static_cast<BYTE>((i & 0x07) << 5), static_cast<BYTE>((i & 0x38) << 2), static_cast<BYTE>(i & 0xC0),
                  0};
  return entries;
}

}  // namespace

const PALETTEENTRY* DefaultSystemPalette() {
  static const std::array<PALETTEENTRY, 256> entries = MakeSystemPalette();
  return entries.data();
}

}  // namespace platform::ddraw
