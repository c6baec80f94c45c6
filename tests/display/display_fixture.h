// A saver window and a DirectDraw object in the saver's display mode, for
// the loaders and the display's life.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/bitmap_loaders.h"
#include "display/display_state.h"
#include "platform_testing.h"
#include "shell/shell.h"
#include "support/saver_state.h"
#include "support/test_sheet.h"

namespace saver_test {

namespace pt = platform::testing;

// The committed sprite sheet, as a file and as the resource it becomes.
inline std::vector<std::uint8_t> SystemSheetFile() {
  std::ifstream in(QUORVALIN_SHEET_PATH, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pt::ResetPlatform();
    pt::SetFramePacing(false);
    ResetSaverState();
    window_ = CreateSaverWindow(GetModuleHandleA(nullptr), SW_SHOWDEFAULT);
    ASSERT_NE(window_, nullptr);
    pt::ClearCallLog();
  }

  void TearDown() override {
    ReleaseDisplay();
    if (directDraw_) directDraw_->Release();
  }

  static platform::MemoryHost& Host() { return pt::TestHost(); }

  // A DirectDraw object of our own in the saver's mode, outside the
  // display state, for calling the loaders directly.
  IDirectDraw* DirectDrawInMode() {
    if (directDraw_) directDraw_->Release();  // only one object holds the exclusive mode
    directDraw_ = nullptr;
    EXPECT_EQ(DirectDrawCreate(nullptr, &directDraw_, nullptr), DD_OK);
    EXPECT_EQ(directDraw_->SetCooperativeLevel(window_, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT),
              DD_OK);
    EXPECT_EQ(directDraw_->SetDisplayMode(640, 480, 8), DD_OK);
    return directDraw_;
  }

  // The entries the palette was made with. Read back with GetEntries,
  // entries 0 and 255 would be the platform's black and white (DDPCAPS_8BIT
  // alone reserves them), not what the loader gave.
  static std::vector<PALETTEENTRY> EntriesOf(IDirectDrawPalette* palette) {
    const auto given = pt::PaletteEntriesGiven(palette);
    EXPECT_TRUE(given.has_value());
    if (!given) return std::vector<PALETTEENTRY>(256);
    return std::vector<PALETTEENTRY>(given->begin(), given->end());
  }

  static int LogPosition(const std::string& prefix) {
    const auto& log = pt::CallLog();
    for (std::size_t i = 0; i < log.size(); ++i)
      if (log[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
    return -1;
  }

  HWND window_ = nullptr;
  IDirectDraw* directDraw_ = nullptr;
};

// Little-endian writers for hand-made bitmap files.
inline void Put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
  std::memcpy(&bytes[at], &value, 2);
}
inline void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  std::memcpy(&bytes[at], &value, 4);
}

}  // namespace saver_test
