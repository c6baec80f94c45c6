/*
 * Builds the workloads that the benchmark and the frame counter run by name. MakeWorkload turns a
 * name into an object whose constructor does all the set-up, so that RenderFrame holds just the
 * work of one frame. The workloads that run the saver reset the platform, install a host, open the
 * window and display and fill the sprite table; their frames then reach that host's Present. The
 * floor workloads touch nothing but their own buffers. The platform, display and sprite table are
 * shared by the whole process, so have one saver workload alive at a time.
 */
#include "frame_workloads.h"


#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "anim/compose_frame.h"
#include "anim/motion.h"
#include "anim/sprite_table.h"
#include "display/display_state.h"
#include "ddraw/palette_convert.h"
#include "host/picture/frame_damage.h"
#include "host/picture/frame_scaling.h"
#include "host/picture/sharp_scaler.h"
#include "kernel/call_log.h"
#include "platform_testing.h"
#include "shell/shell.h"

namespace bench {
namespace {

namespace pt = platform::testing;

constexpr int kPagePixels = kScreenWidth * kScreenHeight;
// The floors count each sprite one pixel short of its cell both ways, at a byte a pixel: a 64 x 64
// cell would count as 63 x 63 = 3969 bytes.
constexpr int kCopyWidth = kFrameWidth - 1;
constexpr int kCopyHeight = kFrameHeight - 1;

// The same sprite table for every workload: the saver's own start values
// from a fixed tick.
void FillSpriteTable() {
  // The tick has to be set first, since the start values come from it; PresentedFrame counts its
  // own ticks on from the same 12345.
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
  // Every window gets the same nonzero handle, which works because the other window calls here
  // ignore theirs.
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
  // Rows are written width * 4 bytes apart, without padding, into a buffer of one screen page, so
  // width times height must not exceed kPagePixels.
  void Present(const std::uint8_t* indices, int width, int height, int pitch, const PALETTEENTRY* palette) override {
    if (converts_) converter_.Convert(indices, width, height, pitch, palette, pixels_.data(), width * 4);
  }
  // Returns at once, so no wait for a display enters a frame's time.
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

// A host that presents as the X11 host does, into memory: only what changed
// since the frame before, each changed part joined, reached and enlarged
// into the window's pixels; what the server would copy is not done.
class ScalingHost final : public platform::Host {
 public:
  // The size of pixels_ is read from scale_, so scale_ must stay declared before it. The buffer
  // holds the whole enlarged picture, and so any single changed area within it.
  ScalingHost(int windowWidth, int windowHeight)
      : scale_(platform::desktop::FrameScaleFor(kScreenWidth, kScreenHeight, windowWidth, windowHeight)),
        pixels_(static_cast<std::size_t>(scale_.rect.width) * scale_.rect.height) {
    scaler_.Fit(kScreenWidth, kScreenHeight, scale_.rect.width, scale_.rect.height);
    // The X11 presenter's cost of one more request: 512 window pixels.
    damage_.SetRectangleCost(static_cast<int>(std::int64_t{512} * kPagePixels /
                                              (std::int64_t{scale_.rect.width} * scale_.rect.height)));
  }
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
  // Compares the palette with the stored one, lets damage_ work out the changed parts, then
  // enlarges each part's area. The palette must have 256 entries, as all of them are compared and
  // copied. storedAny_ makes the first frame fill colours_ even when its palette equals the zeroed
  // stored_.
  void Present(const std::uint8_t* indices, int width, int height, int pitch, const PALETTEENTRY* palette) override {
    // As the presenter does: the palette turned into pixels when it changes.
    if (!storedAny_ || std::memcmp(stored_, palette, sizeof stored_) != 0) {
      std::memcpy(stored_, palette, sizeof stored_);
      storedAny_ = true;
      for (int i = 0; i < 256; ++i) colours_[i] = platform::PackPixel(palette[i], {16, 8, 0, 0});
    }
    damage_.Changed(indices, width, height, pitch, palette);
    std::size_t used = 0;
    for (const platform::desktop::FrameRect& part : damage_.Joined()) {
      const platform::desktop::FrameRect area = scaler_.AreaShowing(part);
      // Packed one after the other, as in the presenter's pool.
      if (used + static_cast<std::size_t>(area.width) * area.height > pixels_.size()) used = 0;
      // Starting again at 0 overwrites earlier parts, which is fine as nothing reads them back.
      // With room for 1,000,000 pixels and 900,000 used, an area of 200,000 goes to the start.
      scaler_.Scale(indices, pitch, colours_, area, pixels_.data() + used, area.width * 4);
      used += static_cast<std::size_t>(area.width) * area.height;
      sent_ += static_cast<std::size_t>(area.width) * area.height;
      ++requests_;
    }
    ++frames_;
  }
  void WaitForRefresh() override {}
  bool DisplayAvailable() override { return true; }
  void AnnounceWindowClass(const char*) override {}
  void WithdrawWindowClass(const char*) override {}
  bool WindowClassListedElsewhere(const char*) override { return false; }
  // Reports when the variable is set at all, even to nothing. The averages are whole numbers
  // rounded down: 10 rectangles over 4 frames print as 2. The frames_ test also keeps the division
  // from being by zero.
  ~ScalingHost() override {
    if (std::getenv("QUORVALIN_BENCH_SENT") != nullptr && frames_ > 0)
      std::fprintf(stderr, "%zu window pixels and %zu rectangles a frame\n", sent_ / frames_, requests_ / frames_);
  }

 private:
  platform::desktop::FrameScale scale_;
  platform::desktop::FrameDamage damage_;
  platform::desktop::SharpScaler scaler_;
  PALETTEENTRY stored_[256] = {};
  bool storedAny_ = false;
  std::uint32_t colours_[256] = {};
  std::vector<std::uint32_t> pixels_;
  std::size_t sent_ = 0, requests_ = 0, frames_ = 0;
};

// The saver's frames one after another, a refresh apart, presented as on a
// desktop of the given size.
class PresentedFrame final : public FrameWorkload {
 public:
  PresentedFrame(int windowWidth, int windowHeight) {
    pt::ResetPlatform();
    platform::InstallHost(std::make_unique<ScalingHost>(windowWidth, windowHeight));
    // These switches are set before the window and display exist, so that pacing, kept frames and
    // call records stay out of the measured frames.
    pt::SetFramePacing(false);
    pt::KeepPresentedFrames(false);
    pt::SetDirectDrawCallRecording(false);
    platform::SetCallLogEnabled(false);
    HWND window = CreateSaverWindow(GetModuleHandleA(nullptr), SW_SHOWDEFAULT);
    if (!window || !SetUpDisplay(window)) throw std::runtime_error("the display could not be set up");
    FillSpriteTable();
  }
  ~PresentedFrame() override { ReleaseDisplay(); }
  void RenderFrame() override {
    // 60 frames a second: 16 or 17 ms apart.
    ++frame_;
    // Worked out from the frame number rather than by adding a step, so rounding never builds up:
    // frames 1, 2 and 3 fall 16, 33 and 50 ms after the start, and frame 60 exactly 1000 ms.
    pt::SetTick(12345 + static_cast<DWORD>(frame_ * 1000 / 60));
    UpdateFrame();
  }

 private:
  long frame_ = 0;
};

// Serves both "ours" and "composed"; converts decides whether the host turns the page into pixels.
// A display that cannot be set up throws, whereas an unknown name gives nullptr from MakeWorkload.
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
  // Calls ComposeFrame directly and leaves the tick alone, unlike PresentedFrame, which moves it
  // before each UpdateFrame.
  void RenderFrame() override { ComposeFrame(); }
};

class BaselineFrame final : public FrameWorkload {
 public:
  BaselineFrame() {
    // The OR keeps the top byte at 0xFF even where the product outgrows 24 bits: 255 gives
    // 0x010100FD, stored as 0xFF0100FD.
    for (int i = 0; i < 256; ++i) lookup_[i] = 0xFF000000u | (i * 0x010203u);
    // The cast keeps the low byte, so index 37 gives 259 - 256 = 3.
    for (std::size_t i = 0; i < source_.size(); ++i) source_[i] = static_cast<std::uint8_t>(i * 7);
  }
  // The page is all zero when it is looked up, so every pixel becomes lookup_[0]; the sprite bytes
  // go to a buffer of their own. The empty asm statement counts as a reader of all three buffers,
  // so the compiler cannot drop the writes.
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
  // The baseline's frame without the lookup pass, to set against "composed", whose host converts
  // nothing.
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

}  // namespace

std::unique_ptr<FrameWorkload> MakeWorkload(const std::string& name) {
  if (name == "ours") return std::make_unique<OurFrame>(true);
  if (name == "composed") return std::make_unique<OurFrame>(false);
  if (name == "compose-floor") return std::make_unique<ComposeFloor>();
  if (name == "baseline") return std::make_unique<BaselineFrame>();
  int width = 0, height = 0;
  // sscanf alone would accept "presented-800x600abc" or "presented-0800x600". Building the name
  // again from the two numbers and comparing it turns both away.
  if (std::sscanf(name.c_str(), "presented-%dx%d", &width, &height) == 2 && width > 0 && height > 0 &&
      name == "presented-" + std::to_string(width) + "x" + std::to_string(height))
    return std::make_unique<PresentedFrame>(width, height);
  return nullptr;
}

std::vector<std::string> WorkloadNames() {
  // Each name here must be one that MakeWorkload knows, because BM_Frame uses the result without
  // testing it for null.
  return {"baseline", "ours", "composed", "compose-floor"};
}

}  // namespace bench
