/*
 * Keeps the one emulated display that the DirectDraw objects share: its memory counts, its mode
 * and the page it shows. Loss of the display is discovered by polling, which marks the registered
 * surfaces lost; presenting then stops until the primary is usable again. All state sits in the
 * single Device, and the functions here take no lock on it.
 */
#include "ddraw/device.h"

#include <algorithm>

#include "ddraw/palette.h"
#include "ddraw/pixel_rows.h"
#include "ddraw/surface.h"
#include "host/host.h"

namespace platform::ddraw {

Device& TheDevice() {
  // Never destroyed: objects a program still holds when it exits (a back
  // buffer outlived by its primary) stay reachable from here rather than
  // being freed under it during the exit's static destruction.
  static Device* device = new Device;
  return *device;
}

bool DisplayAvailableNow() { return !TheDevice().displayTakenByTest && CurrentHost().DisplayAvailable(); }

void PollDisplay() {
  if (!DisplayAvailableNow()) LoseAllSurfaces();
}

void LoseAllSurfaces() {
  // The list must not change during this walk, so MarkLost may not register or unregister
  // surfaces.
  for (Surface* surface : TheDevice().surfaces) surface->MarkLost();
}

const PALETTEENTRY* DisplayPalette() {
  const Surface* primary = TheDevice().primary;
  if (primary != nullptr && primary->AttachedPalette() != nullptr) return primary->AttachedPalette()->Entries();
  return DefaultSystemPalette();
}

void CopyPage(const Surface& page, const PALETTEENTRY* colours, Frame& frame) {
  frame.width = page.Width();
  frame.height = page.Height();
  frame.indices.resize(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height));
  CopyRows(frame.indices.data(), frame.width, page.Pixels(), page.Pitch(), frame.width, frame.height);
  std::copy(colours, colours + 256, frame.palette.begin());
}

void PresentVisiblePage() {
  Device& device = TheDevice();
  const Surface* page = device.primary;
  if (!device.modeSet || page == nullptr || page->Dead() || page->Lost() || !DisplayAvailableNow()) return;
  const PALETTEENTRY* colours = DisplayPalette();
  CurrentHost().Present(page->Pixels(), page->Width(), page->Height(), page->Pitch(), colours);
  // Presents are counted even when no copy of the frame is kept.
  ++device.presentCount;
  if (!device.keepPresentedFrames) return;
  CopyPage(*page, colours, device.lastPresented);
}

void LeaveExclusiveMode() {
  Device& device = TheDevice();
  // The host is told only if a mode was set, but the fields are cleared and the surfaces lost in
  // either case.
  if (device.modeSet) CurrentHost().LeaveExclusiveMode();
  device.modeSet = false;
  device.modeWidth = 0;
  device.modeHeight = 0;
  device.exclusiveOwner = nullptr;
  device.exclusiveWindow = 0;
  LoseAllSurfaces();
}

bool ReserveMemory(bool video, std::size_t bytes) {
  Device& device = TheDevice();
  std::size_t& inUse = video ? device.videoMemoryInUse : device.systemMemoryInUse;
  const std::size_t limit = video ? device.videoMemoryBudget : device.systemMemoryLimit;
  // Subtracting avoids overflow in inUse + bytes, and the first test stops the subtraction from
  // wrapping when the limit is below what is in use. With 1048576 bytes and 614400 taken, 434176
  // remain: a request for 325584 fits, a second one does not.
  if (inUse > limit || bytes > limit - inUse) return false;
  inUse += bytes;
  return true;
}

void ReleaseMemory(bool video, std::size_t bytes) {
  Device& device = TheDevice();
  std::size_t& inUse = video ? device.videoMemoryInUse : device.systemMemoryInUse;
  // The count stops at 0 instead of wrapping if more is given back than was taken.
  inUse -= std::min(inUse, bytes);
}

}  // namespace platform::ddraw
