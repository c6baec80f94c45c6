// The emulated display card behind every DirectDraw object of the process:
// its memory, the exclusive full-screen mode, the flipping chain that is on
// screen, the loss of the display, and the objects alive (so that a reset can
// destroy them). One per process, as the platform has one display driver.
//
// Only the ddraw directory and the DirectDraw test controls use this header.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ddraw/call_record.h"
#include "ddraw/fault_plan.h"

namespace platform::ddraw {

class DirectDraw;
class Surface;
class Palette;

// A card with 1 MiB: room for the 640 x 480 chain of two pages and one
// 684 x 476 off-screen surface, and not for a second one.
constexpr std::size_t kDefaultVideoMemory = std::size_t{1} << 20;

struct Device {
  std::size_t videoMemoryBudget = kDefaultVideoMemory;
  std::size_t videoMemoryInUse = 0;
  std::size_t systemMemoryLimit = SIZE_MAX;
  std::size_t systemMemoryInUse = 0;

  DirectDraw* exclusiveOwner = nullptr;  // the object whose cooperative level is exclusive
  std::uint32_t exclusiveWindow = 0;     // its host window
  bool modeSet = false;                  // SetDisplayMode succeeded: the host shows our frames
  int modeWidth = 0;
  int modeHeight = 0;
  Surface* primary = nullptr;  // the live primary surface, if any

  bool displayTakenByTest = false;
  bool pacing = true;
  bool keepPresentedFrames = false;  // tests switch it on (ResetPlatform)
  Frame lastPresented;
  long long presentCount = 0;

  std::vector<DirectDraw*> directDraws;  // every object not yet deleted, dead ones too
  std::vector<Surface*> surfaces;
  std::vector<Palette*> palettes;
  int nextSurfaceId = 1;

  FaultPlan faults;
  CallRecorder calls;
};

Device& TheDevice();

// Whether the display can hold surfaces: the host says so and no test has
// taken it away.
bool DisplayAvailableNow();
// Called at the start of every DirectDraw call: while the display is gone,
// every surface is lost.
void PollDisplay();
void LoseAllSurfaces();

// The colours the display shows: the palette attached to the primary
// surface, or the default system palette while none is.
const PALETTEENTRY* DisplayPalette();
// The palette an 8-bit display has before a program sets one: the twenty
// static colours of the platform's system palette at 0-9 and 246-255, and
// the platform's default 8-bit colour table in between (index bits 0-2 red,
// 3-5 green, 6-7 blue).
const PALETTEENTRY* DefaultSystemPalette();

// Fills frame with a surface's pixels, rows packed, and the given colours.
// Reuses frame's storage: the frame kept from one present to the next is not
// allocated again.
void CopyPage(const Surface& page, const PALETTEENTRY* colours, Frame& frame);

// Shows the primary's visible page at once, without waiting for a refresh:
// used after a flip, and when something writes to the visible page or
// changes the display's colours. Does nothing without a mode or primary.
void PresentVisiblePage();

// Gives the desktop back: the host leaves exclusive mode, no display mode is
// set and every surface is lost.
void LeaveExclusiveMode();

// Takes bytes of the card's memory (false when the budget has no room) or
// of host memory (false past the system-memory limit); Release gives back.
bool ReserveMemory(bool video, std::size_t bytes);
void ReleaseMemory(bool video, std::size_t bytes);

template <typename T>
void Unregister(std::vector<T*>& list, T* object) {
  for (auto it = list.begin(); it != list.end(); ++it)
    if (*it == object) {
      list.erase(it);
      return;
    }
}

}  // namespace platform::ddraw
