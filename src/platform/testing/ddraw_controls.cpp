/*
 * Reads and changes the one device object that TheDevice returns, so a control acts on the same
 * state the DirectDraw layer works with. Questions about a given surface or palette first turn the
 * interface pointer into the layer's own object with From, and answer a neutral value when that
 * gives null. Frames and palettes are handed out as copies, so a test can keep one and compare it
 * after the program has drawn again.
 */
#include "ddraw_controls.h"

#include <algorithm>
#include <cstdio>

#include "ddraw/device.h"
#include "ddraw/direct_draw.h"
#include "ddraw/palette.h"
#include "ddraw/surface.h"

namespace platform::testing {
namespace {

using ddraw::Surface;
using ddraw::TheDevice;

// The caller picks the colours, because a page need not have a palette of its own.
DirectDrawFrame CopyOf(const Surface& surface, const PALETTEENTRY* colours) {
  DirectDrawFrame frame;
  ddraw::CopyPage(surface, colours, frame);
  return frame;
}

// The device can still point at a primary that is already dead, so both cases are checked here and
// callers have only null to test for.
const Surface* LivePrimary() {
  const Surface* primary = TheDevice().primary;
  return primary != nullptr && !primary->Dead() ? primary : nullptr;
}

}  // namespace

void InjectDirectDrawFault(const DirectDrawFault& rule) { TheDevice().faults.Add(rule); }

void AnswerDirectDrawCall(std::string method, HRESULT result, int count, int skip, const IDirectDrawSurface* onlyOn) {
  // Fields not assigned below keep FaultRule's defaults.
  DirectDrawFault rule;
  rule.method = std::move(method);
  rule.result = result;
  rule.count = count;
  rule.skip = skip;
  rule.surface = onlyOn;
  InjectDirectDrawFault(rule);
}

void ClearDirectDrawFaults() { TheDevice().faults.Clear(); }

std::vector<DirectDrawCall> DirectDrawCalls() { return TheDevice().calls.Snapshot(); }

std::vector<DirectDrawCall> DirectDrawCalls(std::string_view method) {
  std::vector<DirectDrawCall> calls = DirectDrawCalls();
  // Filters the snapshot, so the device's own record keeps the calls of the other methods.
  std::erase_if(calls, [&](const DirectDrawCall& call) { return call.method != method; });
  return calls;
}

void ClearDirectDrawCalls() { TheDevice().calls.Clear(); }
void SetDirectDrawCallRecording(bool on) { TheDevice().calls.SetEnabled(on); }
void SetDirectDrawCallLimit(std::size_t latestKept) { TheDevice().calls.SetLimit(latestKept); }

void LoseDisplay() {
  // The flag outlasts this call: it stays set until BringDisplayBack, while the surfaces are lost
  // once, here.
  TheDevice().displayTakenByTest = true;
  ddraw::LoseAllSurfaces();
}

// Clears only the flag; surfaces lost earlier are not restored by this call.
void BringDisplayBack() { TheDevice().displayTakenByTest = false; }

DirectDrawDisplayMode CurrentDirectDrawMode() {
  const ddraw::Device& device = TheDevice();
  // Filled by position, so the order must stay that of DirectDrawDisplayMode's fields: exclusive,
  // modeSet, width, height.
  return {device.exclusiveOwner != nullptr, device.modeSet, device.modeWidth, device.modeHeight};
}

// Changes the budget alone; memory already in use stays counted, so the budget can be set below
// it.
void SetVideoMemoryBudget(std::size_t bytes) { TheDevice().videoMemoryBudget = bytes; }
std::size_t VideoMemoryInUse() { return TheDevice().videoMemoryInUse; }
void SetSystemMemoryLimit(std::size_t bytes) { TheDevice().systemMemoryLimit = bytes; }
std::size_t SystemMemoryInUse() { return TheDevice().systemMemoryInUse; }

void SetFramePacing(bool on) { TheDevice().pacing = on; }

int SurfaceIdOf(IDirectDrawSurface* surface) {
  const Surface* ours = Surface::From(surface);
  return ours != nullptr ? ours->Id() : 0;
}

DirectDrawSurfaceRole SurfaceRoleOf(IDirectDrawSurface* surface) {
  const Surface* ours = Surface::From(surface);
  return ours != nullptr ? ours->Role() : DirectDrawSurfaceRole::None;
}

bool SurfaceIsLost(IDirectDrawSurface* surface) {
  const Surface* ours = Surface::From(surface);
  // A pointer that From does not recognise also answers false, so false alone does not prove that
  // there is a surface.
  return ours != nullptr && ours->Lost();
}

int LiveDirectDrawObjects() { return static_cast<int>(TheDevice().directDraws.size()); }

int LiveSurfaces() {
  const auto& all = TheDevice().surfaces;
  // The list can still hold dead surfaces, so its size would count too many.
  return static_cast<int>(std::count_if(all.begin(), all.end(), [](const Surface* s) { return !s->Dead(); }));
}

int LivePalettes() {
  const auto& all = TheDevice().palettes;
  return static_cast<int>(std::count_if(all.begin(), all.end(), [](const ddraw::Palette* p) { return !p->Dead(); }));
}

std::optional<std::array<PALETTEENTRY, 256>> PaletteEntriesGiven(IDirectDrawPalette* palette) {
  const ddraw::Palette* ours = ddraw::Palette::From(palette);
  if (ours == nullptr) return std::nullopt;
  std::array<PALETTEENTRY, 256> entries{};
  // Taken from GivenEntries, not from Entries, which SurfaceFrame uses for the colours to show.
  // There is no Dead check, so a dead palette that From still recognises is answered too.
  std::copy(ours->GivenEntries(), ours->GivenEntries() + 256, entries.begin());
  return entries;
}

std::optional<DirectDrawFrame> SurfaceFrame(IDirectDrawSurface* surface) {
  const Surface* ours = Surface::From(surface);
  if (ours == nullptr || ours->Dead()) return std::nullopt;
  // A primary is read through the display's palette even when one is attached to it, which matches
  // VisibleFrame. Any other surface uses its own palette if it has one.
  const ddraw::Palette* own = ours->AttachedPalette();
  return CopyOf(*ours, own != nullptr && ours->Role() != DirectDrawSurfaceRole::Primary ? own->Entries()
                                                                                        : ddraw::DisplayPalette());
}

std::optional<DirectDrawFrame> BackBufferFrame() {
  const Surface* primary = LivePrimary();
  // A live primary without a next page has no back buffer to copy.
  if (primary == nullptr || primary->NextPage() == nullptr) return std::nullopt;
  return CopyOf(*primary->NextPage(), ddraw::DisplayPalette());
}

std::optional<DirectDrawFrame> VisibleFrame() {
  const Surface* primary = LivePrimary();
  if (primary == nullptr) return std::nullopt;
  return CopyOf(*primary, ddraw::DisplayPalette());
}

std::optional<DirectDrawFrame> LastPresentedFrame() {
  const DirectDrawFrame& shown = TheDevice().lastPresented;
  // A width of 0 marks that no frame has been stored.
  if (shown.width == 0) return std::nullopt;
  return shown;
}

long long PresentedFrameCount() { return TheDevice().presentCount; }
// Sets the flag only; a frame stored earlier is not dropped here.
void KeepPresentedFrames(bool on) { TheDevice().keepPresentedFrames = on; }

std::array<PALETTEENTRY, 256> DisplayPaletteNow() {
  std::array<PALETTEENTRY, 256> entries{};
  const PALETTEENTRY* colours = ddraw::DisplayPalette();
  std::copy(colours, colours + 256, entries.begin());
  return entries;
}

bool WriteFramePpm(const DirectDrawFrame& frame, const std::string& path) {
  // Binary mode keeps the C library from translating bytes that happen to equal a newline.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  std::fprintf(file, "P6\n%d %d\n255\n", frame.width, frame.height);
  std::vector<unsigned char> rgb;
  // Each index becomes three bytes: a 640 x 480 frame has 307200 indices and gives 921600 bytes.
  rgb.reserve(frame.indices.size() * 3);
  for (std::uint8_t index : frame.indices) {
    rgb.push_back(frame.palette[index].peRed);
    rgb.push_back(frame.palette[index].peGreen);
    rgb.push_back(frame.palette[index].peBlue);
  }
  const bool written = std::fwrite(rgb.data(), 1, rgb.size(), file) == rgb.size();
  // fclose comes first in the condition so that the file is closed even after a short write. Its
  // result counts as well, because buffered bytes may reach the disk only then.
  return std::fclose(file) == 0 && written;
}

}  // namespace platform::testing
