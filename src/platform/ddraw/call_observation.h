// The words in which tests and the layer speak of DirectDraw calls: what a
// surface is to the display, one recorded call, one injected answer, a copy
// of a page. Plain types with no include of the layer but the shared frame,
// so that the test controls' header can pass them on.
#pragma once

#include <ddraw.h>

#include <string>
#include <string_view>

#include "../host/picture/indexed_frame.h"

namespace platform::ddraw {

enum class SurfaceRole {
  None,          // not a surface call (DirectDraw or palette); in a rule: any role
  Primary,       // the visible page of the flipping chain
  BackBuffer,    // a page of the chain behind the visible one
  VideoMemory,   // an off-screen plain surface in the card's memory
  SystemMemory,  // an off-screen surface in host memory
};

const char* SurfaceRoleName(SurfaceRole role);

struct CallRecord {
  std::string_view method;               // the platform's method name, e.g. "BltFast"
  int surface = 0;                       // id of the surface called on; 0 for other objects
  SurfaceRole role = SurfaceRole::None;  // its role; for CreateSurface the role asked for
  int source = 0;                        // BltFast: id of the source surface (0: none or not ours)
  LONG x = 0;                            // BltFast: destination point; SetDisplayMode: width, height
  LONG y = 0;
  bool hasRect = false;  // a rectangle was passed: BltFast's source,
  RECT rect{};           // Blt's destination or Lock's area
  DWORD flags = 0;       // the call's flags (CreateSurface: the description's dwFlags)
  DWORD value = 0;       // Blt: fill colour; SetColorKey: low key; SetDisplayMode:
                         // bits per pixel; CreateSurface: the capabilities asked for
  HRESULT result = S_OK;
  bool injected = false;  // the answer came from a test's fault rule
};

// Makes calls answer `result` instead of doing their work: nothing else
// happens (no pixel changes, no object is made, out-pointers are emptied).
struct FaultRule {
  static constexpr int kEveryCall = -1;

  std::string method;                           // the platform's method name, e.g. "BltFast"
  HRESULT result = E_FAIL;                      // what the call answers
  int skip = 0;                                 // matching calls that pass before the rule answers
  int count = 1;                                // calls it answers, then it is spent; kEveryCall: no end
  const IDirectDrawSurface* surface = nullptr;  // only calls on this surface (nullptr: any)
  SurfaceRole role = SurfaceRole::None;         // only calls on surfaces of this role (None: any);
                                                // for CreateSurface, the role asked for
};

// A copy of a page: indices packed row after row, and the colours they show.
using Frame = IndexedFrame;

}  // namespace platform::ddraw
