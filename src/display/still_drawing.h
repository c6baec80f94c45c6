// A surface busy with earlier drawing answers DDERR_WASSTILLDRAWING. The
// saver asks again at once, with no pause and no limit, and never asks
// DirectDraw to wait; no message is handled meanwhile.
#pragma once

#include <ddraw.h>

// Makes the call until it answers anything but DDERR_WASSTILLDRAWING, and
// returns that answer.
template <typename Call>
HRESULT RepeatWhileStillDrawing(Call call) {
  HRESULT result;
  do {
    result = call();
  } while (result == DDERR_WASSTILLDRAWING);
  return result;
}
