#include <algorithm>

#include "ddraw/device.h"
#include "ddraw/direct_draw.h"
#include "ddraw/palette.h"
#include "ddraw/surface.h"
#include "reset.h"

namespace platform {

void ResetDirectDrawState() {
  using namespace ddraw;
  Device& device = TheDevice();
  // Each deletion takes itself (and what dies with it) off the lists, so the
  // lists are read afresh every time. DirectDraw objects go first: they give
  // the desktop back and kill their surfaces, primaries with their chains.
  while (!device.directDraws.empty()) delete device.directDraws.back();
  for (auto alive = [](Surface* s) { return !s->Dead() && s->Role() == SurfaceRole::Primary; };;) {
    auto found = std::find_if(device.surfaces.begin(), device.surfaces.end(), alive);
    if (found == device.surfaces.end()) break;
    (*found)->Kill();
  }
  while (!device.surfaces.empty()) delete device.surfaces.back();
  while (!device.palettes.empty()) delete device.palettes.back();
  if (device.modeSet) LeaveExclusiveMode();
  device = Device{};
}

}  // namespace platform
