#include "frame_workloads.h"

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "anim/compose_frame.h"
#include "anim/sprite_table.h"
#include "display/display_state.h"
#include "ddraw/palette_convert.h"
#include "kernel/call_log.h"
#include "platform_testing.h"
#include "shell/shell.h"

namespace bench {
namespace {

namespace pt = platform::testing;

constexpr int kPagePixels = kScreenWidth * kScreenHeight;
constexpr int kCopyWidth = kFrameWidth - 1;
constexpr int kCopyHeight = kFrameHeight - 1;

// The same sprite table for every workload: the saver's own start values
// from a fixed tick.
void FillSpriteTable() {
  pt::SetTick(12345);
  InitSprites();
}

// A presenting host that does what a real one must per frame, turning the
// page's indices into 32-bit pixels, and nothing else; or, not converting,
// one that takes the page and does nothing with it (the composition alone).
class ConvertingHost final : public platform::Host {
 public:
  explicit ConvertingHost(bool converts) : converts_(converts) {}
  int DesktopWidth() override { return kScreenWidth; }
  int DesktopHeight() override { return kScreenHeight; }
  std::uint32_t OpenWindow(const platform::HostWindowRequest&) override { return 1; }
  void CloseWindow(std::uint32_t) override {}
  void ShowWindow(std::uint32_t, bool) override {}
  void PaintWindow(std::uint32_t, COLORREF) override {}
  void FocusWindow(std::uint32_t) override {}
  void SetCursorVisible(bool) override {}
  bool PollInput(platform::InputEvent&) override { return false; }
  void WaitForInput() override {}
  int ShowMessageBox(std::uint32_t, const char*, const char*, UINT) override { return IDOK; }
  bool EnterExclusiveMode(std::uint32_t, int, int) override { return true; }
  void LeaveExclusiveMode() override {}
  void Present(const std::uint8_t* indices, int width, int height, int pitch, const PALETTEENTRY* palette) override {
    if (converts_) converter_.Convert(indices, width, height, pitch, palette, pixels_.data(), width * 4);
  }
  void WaitForRefresh() override {}
  bool DisplayAvailable() override { return true; }
  void AnnounceWindowClass(const char*) override {}
  void WithdrawWindowClass(const char*) override {}
  bool WindowClassListedElsewhere(const char*) override { return false; }

 private:
  bool converts_;
  platform::PaletteConverter converter_;
  std::vector<std::uint32_t> pixels_ = std::vector<std::uint32_t>(kPagePixels);
};

class OurFrame final : public FrameWorkload {
 public:
  explicit OurFrame(bool converts) {
    pt::ResetPlatform();
    platform::InstallHost(std::make_unique<ConvertingHost>(converts));
    pt::SetFramePacing(false);
    pt::KeepPresentedFrames(false);
    pt::SetDirectDrawCallRecording(false);
    platform::SetCallLogEnabled(false);
    HWND window = CreateSaverWindow(GetModuleHandleA(nullptr), SW_SHOWDEFAULT);
    if (!window || !SetUpDisplay(window)) throw std::runtime_error("the display could not be set up");
    FillSpriteTable();
  }
  ~OurFrame() override { ReleaseDisplay(); }
  void RenderFrame() override { ComposeFrame(); }
};

class BaselineFrame final : public FrameWorkload {
 public:
  BaselineFrame() {
    for (int i = 0; i < 256; ++i) lookup_[i] = 0xFF000000u | (i * 0x010203u);
    for (std::size_t i = 0; i < source_.size(); ++i) source_[i] = static_cast<std::uint8_t>(i * 7);
  }
  void RenderFrame() override {
    std::memset(page_.data(), 0, page_.size());
    std::memcpy(copied_.data(), source_.data(), source_.size());
    for (int i = 0; i < kPagePixels; ++i) pixels_[i] = lookup_[page_[i]];
    asm volatile("" : : "r"(page_.data()), "r"(copied_.data()), "r"(pixels_.data()) : "memory");
  }

 private:
  std::vector<std::uint8_t> page_ = std::vector<std::uint8_t>(kPagePixels);
  std::vector<std::uint8_t> source_ = std::vector<std::uint8_t>(kSpriteCount * kCopyWidth * kCopyHeight);
  std::vector<std::uint8_t> copied_ = std::vector<std::uint8_t>(kSpriteCount * kCopyWidth * kCopyHeight);
  std::vector<std::uint32_t> pixels_ = std::vector<std::uint32_t>(kPagePixels);
  std::uint32_t lookup_[256];
};

// The composed frame's own memory floor: the page filled, and the thirty
// cells' bytes copied once.
class ComposeFloor final : public FrameWorkload {
 public:
  ComposeFloor() {
    for (std::size_t i = 0; i < source_.size(); ++i) source_[i] = static_cast<std::uint8_t>(i * 7);
  }
  void RenderFrame() override {
    std::memset(page_.data(), 0, page_.size());
    std::memcpy(copied_.data(), source_.data(), source_.size());
    asm volatile("" : : "r"(page_.data()), "r"(copied_.data()) : "memory");
  }

 private:
  std::vector<std::uint8_t> page_ = std::vector<std::uint8_t>(kPagePixels);
  std::vector<std::uint8_t> source_ = std::vector<std::uint8_t>(kSpriteCount * kCopyWidth * kCopyHeight);
  std::vector<std::uint8_t> copied_ = std::vector<std::uint8_t>(kSpriteCount * kCopyWidth * kCopyHeight);
};

class SdlFrame final : public FrameWorkload {
 public:
  explicit SdlFrame(bool runLengthEncoded) {
    sheet_ = SDL_LoadBMP(QUORVALIN_SHEET_PATH);
    page_ = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 8, SDL_PIXELFORMAT_INDEX8);
    pixels_ = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!sheet_ || !page_ || !pixels_ || !sheet_->format->palette) throw std::runtime_error(SDL_GetError());
    SDL_SetPaletteColors(page_->format->palette, sheet_->format->palette->colors, 0, 256);
    SDL_SetColorKey(sheet_, SDL_TRUE, 0);
    SDL_SetSurfaceRLE(sheet_, runLengthEncoded ? 1 : 0);
    FillSpriteTable();
  }
  ~SdlFrame() override {
    SDL_FreeSurface(pixels_);
    SDL_FreeSurface(page_);
    SDL_FreeSurface(sheet_);
  }
  void RenderFrame() override {
    SDL_FillRect(page_, nullptr, 0);
    for (const Sprite& sprite : sprites) {
      // The saver's clip: the cell less its last column and row, cut where
      // the sprite leaves the page.
      int left = sprite.width * (sprite.frame % sprite.framesPerRow);
      int top = (sprite.frame / sprite.framesPerRow) * sprite.height;
      int right = left + sprite.width - 1;
      int bottom = top + sprite.height - 1;
      if (sprite.x < 0) left -= sprite.x;
      if (sprite.y < 0) top -= sprite.y;
      if (sprite.x + sprite.width >= kScreenWidth) right += kScreenWidth - sprite.width - sprite.x;
      if (sprite.y + sprite.height >= kScreenHeight) bottom += kScreenHeight - sprite.height - sprite.y;
      if (right <= left || bottom <= top) continue;
      SDL_Rect source = {left, top, right - left, bottom - top};
      SDL_Rect destination = {sprite.x > 0 ? sprite.x : 0, sprite.y > 0 ? sprite.y : 0, 0, 0};
      SDL_BlitSurface(sheet_, &source, page_, &destination);
    }
    SDL_BlitSurface(page_, nullptr, pixels_, nullptr);
  }

 private:
  SDL_Surface* sheet_ = nullptr;
  SDL_Surface* page_ = nullptr;
  SDL_Surface* pixels_ = nullptr;
};

}  // namespace

std::unique_ptr<FrameWorkload> MakeWorkload(const std::string& name) {
  if (name == "ours") return std::make_unique<OurFrame>(true);
  if (name == "composed") return std::make_unique<OurFrame>(false);
  if (name == "compose-floor") return std::make_unique<ComposeFloor>();
  if (name == "baseline") return std::make_unique<BaselineFrame>();
  if (name == "sdl") return std::make_unique<SdlFrame>(false);
  if (name == "sdl-rle") return std::make_unique<SdlFrame>(true);
  return nullptr;
}

std::vector<std::string> WorkloadNames() {
  return {"baseline", "ours", "composed", "compose-floor", "sdl", "sdl-rle"};
}

}  // namespace bench
