// Test controls for the DirectDraw layer: answers injected into any call,
// the record of calls made, the display taken away and given back, the
// card's memory, frame pacing, and the pixels of surfaces and presented
// frames. ResetDirectDrawState (platform/reset.h) destroys every DirectDraw
// object and puts all of these back to a fresh process's defaults:
//   no fault rules; no calls recorded (the latest 8192 once on); display
//   available; video memory 1 MiB (kDefaultVideoMemory), system memory
//   unlimited; pacing on; no presented frames kept.
// The real program so pays nothing for the record or the frame copies;
// ResetPlatform switches both on for tests.
#pragma once

#include <ddraw.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Self-contained: it needs no include path beyond the layer's public one.
#include "../ddraw/call_observation.h"

namespace platform::testing {

using DirectDrawSurfaceRole = ddraw::SurfaceRole;
using DirectDrawCall = ddraw::CallRecord;
using DirectDrawFault = ddraw::FaultRule;

// --- Injected answers ---------------------------------------------------
// A rule makes calls of one method (by the platform's name: "Blt",
// "BltFast", "Flip", "Lock", "Unlock", "Restore", "CreateSurface",
// "CreatePalette", "GetAttachedSurface", "GetDC", "ReleaseDC",
// "GetSurfaceDesc", "SetColorKey", "SetPalette", "SetCooperativeLevel",
// "SetDisplayMode", "DirectDrawCreate", "GetEntries", "SetEntries",
// "QueryInterface") answer its result without doing anything else, after
// letting skip matching calls pass, for count calls (kEveryCall: for good),
// optionally only on one surface or one role. Several rules may be active;
// each counts the calls it matches, and the earliest rule that is due gives
// the answer. An unknown method name throws std::invalid_argument.
void InjectDirectDrawFault(const DirectDrawFault& rule);
// The same, spelled in one line: AnswerDirectDrawCall("BltFast",
// DDERR_SURFACELOST, 1, 5) makes the 6th BltFast answer DDERR_SURFACELOST.
void AnswerDirectDrawCall(std::string method, HRESULT result, int count = 1, int skip = 0,
                          const IDirectDrawSurface* onlyOn = nullptr);
void ClearDirectDrawFaults();

// --- Record of calls ------------------------------------------------------
// Every DirectDraw call that answers an HRESULT, oldest first; only the
// latest ones are kept once the limit is reached.
std::vector<DirectDrawCall> DirectDrawCalls();
// Only the calls of one method.
std::vector<DirectDrawCall> DirectDrawCalls(std::string_view method);
void ClearDirectDrawCalls();
void SetDirectDrawCallRecording(bool on);
void SetDirectDrawCallLimit(std::size_t latestKept);

// --- The display -----------------------------------------------------------
// Takes the display away: every surface is lost at once, and Restore fails
// with DDERR_WRONGMODE until BringDisplayBack. (The host's own
// DisplayAvailable and its DisplayLost events have the same effect.)
void LoseDisplay();
void BringDisplayBack();

struct DirectDrawDisplayMode {
  bool exclusive = false;  // an object holds the exclusive full-screen level
  bool modeSet = false;    // and has set a mode: the host shows its frames
  int width = 0;
  int height = 0;
};
DirectDrawDisplayMode CurrentDirectDrawMode();

// --- The card ---------------------------------------------------------------
// Off-screen surfaces in video memory and the primary chain take pitch x
// height bytes each from the budget; system-memory surfaces from the limit.
void SetVideoMemoryBudget(std::size_t bytes);
std::size_t VideoMemoryInUse();
void SetSystemMemoryLimit(std::size_t bytes);
std::size_t SystemMemoryInUse();

// Pacing on: every Flip waits for the host's next refresh
// (Host::WaitForRefresh). Off: flips never wait (benchmarks, fast tests).
void SetFramePacing(bool on);

// --- Objects ------------------------------------------------------------------
// Surfaces are numbered from 1 in the order made; the record names them so.
// 0 for a pointer that is not one of the layer's surfaces.
int SurfaceIdOf(IDirectDrawSurface* surface);
DirectDrawSurfaceRole SurfaceRoleOf(IDirectDrawSurface* surface);
bool SurfaceIsLost(IDirectDrawSurface* surface);
// Objects that are alive: not yet freed and not killed with their owner.
int LiveDirectDrawObjects();
int LiveSurfaces();
int LivePalettes();
// A palette's entries as CreatePalette and SetEntries were given them, before
// the platform kept entries 0 and 255 for black and white (a palette made
// without DDPCAPS_ALLOW256 reads them back so). Empty for a palette that is
// not one of the layer's.
std::optional<std::array<PALETTEENTRY, 256>> PaletteEntriesGiven(IDirectDrawPalette* palette);

// --- Pixels -------------------------------------------------------------------
// A copy of a page: indices packed row after row, and the colours they show.
using DirectDrawFrame = ddraw::Frame;
// A surface's pixels now, with the colours it is read through (its own
// palette, else the display's). Empty for a dead or foreign surface.
std::optional<DirectDrawFrame> SurfaceFrame(IDirectDrawSurface* surface);
// The live primary's back buffer (the next frame, before the flip) and its
// visible page (after it), with the display's colours. Empty without one.
std::optional<DirectDrawFrame> BackBufferFrame();
std::optional<DirectDrawFrame> VisibleFrame();
// The frame last handed to the host's Present, with the palette it went
// through; empty when none was (or frames are not kept).
std::optional<DirectDrawFrame> LastPresentedFrame();
long long PresentedFrameCount();
// Keeping a copy of each presented frame costs a page copy per flip;
// benchmarks turn it off.
void KeepPresentedFrames(bool on);
// The colours the display shows now (the primary's palette, or the default
// system palette: the platform's twenty static colours at 0-9 and 246-255,
// its default 8-bit colour table between them).
std::array<PALETTEENTRY, 256> DisplayPaletteNow();

// Writes a frame as a binary PPM picture through its palette (for looking at
// a failed comparison); false when the file cannot be written.
bool WriteFramePpm(const DirectDrawFrame& frame, const std::string& path);

}  // namespace platform::testing
